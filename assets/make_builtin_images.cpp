// make_builtin_images.cpp - build-time tool that draws the client's seven built-in pictures (the logo,
// the scroll-lock padlock and the five status icons) and writes them as PNG byte arrays into a C++ file.
//
// Usage: make_builtin_images OUTPUT.cpp
// The pictures are our own, drawn here pixel by pixel, so the repository carries no binary artwork.

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct image {
    int w, h;
    std::vector<uint8_t> rgba;
    image(int w_, int h_) : w(w_), h(h_), rgba((size_t)w_ * h_ * 4, 0) {}
    void put(int x, int y, int r, int g, int b, int a = 255)
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t *p = &rgba[((size_t)y * w + x) * 4];
        p[0] = (uint8_t)r;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)b;
        p[3] = (uint8_t)a;
    }
    void rect(int x1, int y1, int x2, int y2, int r, int g, int b, int a = 255)
    {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) put(x, y, r, g, b, a);
    }
};

static void write_png_cb(png_structp png, png_bytep data, png_size_t len)
{
    auto *out = (std::vector<uint8_t> *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + len);
}

static std::vector<uint8_t> encode(const image &im)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        fprintf(stderr, "make_builtin_images: PNG encoding failed\n");
        exit(1);
    }
    png_set_write_fn(png, &out, write_png_cb, nullptr);
    png_set_IHDR(png, info, (png_uint_32)im.w, (png_uint_32)im.h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < im.h; y++) png_write_row(png, (png_const_bytep)&im.rgba[(size_t)y * im.w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 5x7 capitals for the logo's lettering.
static const char *glyph(char c)
{
    switch (c) {
    case 'M': return "10001" "11011" "10101" "10101" "10001" "10001" "10001";
    case 'O': return "01110" "10001" "10001" "10001" "10001" "10001" "01110";
    case 'R': return "11110" "10001" "10001" "11110" "10100" "10010" "10001";
    case 'V': return "10001" "10001" "10001" "10001" "10001" "01010" "00100";
    case 'A': return "01110" "10001" "10001" "11111" "10001" "10001" "10001";
    case 'N': return "10001" "11001" "10101" "10011" "10001" "10001" "10001";
    case 'E': return "11111" "10000" "10000" "11110" "10000" "10000" "11111";
    default: return "00000" "00000" "00000" "00000" "00000" "00000" "00000";
    }
}

static image make_logo()
{
    const int W = 192, H = 43, scale = 4;
    std::vector<float> ink((size_t)W * H, 0.f);
    const char *word = "MORVANE";
    int text_w = 7 * 5 * scale + 6 * scale;
    int x0 = (W - text_w) / 2, y0 = (H - 7 * scale) / 2;
    for (int i = 0; word[i]; i++) {
        const char *g = glyph(word[i]);
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (g[gy * 5 + gx] == '1')
                    for (int sy = 0; sy < scale; sy++)
                        for (int sx = 0; sx < scale; sx++)
                            ink[(size_t)(y0 + gy * scale + sy) * W + x0 + i * 6 * scale + gx * scale + sx] = 1.f;
    }
    // Soft glow: a box blur of the lettering, twice.
    std::vector<float> glow = ink, tmp((size_t)W * H);
    for (int pass = 0; pass < 2; pass++) {
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                float s = 0;
                int n = 0;
                for (int dy = -3; dy <= 3; dy++)
                    for (int dx = -3; dx <= 3; dx++) {
                        int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < W && yy < H) s += glow[(size_t)yy * W + xx];
                        n++;
                    }
                tmp[(size_t)y * W + x] = s / (float)n;
            }
        glow.swap(tmp);
    }
    image im(W, H);
    int line_y = H / 2;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float g = glow[(size_t)y * W + x] * 2.2f;
            if (g > 1) g = 1;
            if (ink[(size_t)y * W + x] > 0) {
                im.put(x, y, 235, 228, 200, 255);
            } else if (y == line_y && x > 4 && x < W - 5) {
                im.put(x, y, 200, 190, 150, 200);
            } else if (g > 0.02f) {
                im.put(x, y, 120, 150, 220, (int)(g * 160));
            }
        }
    return im;
}

static image make_padlock()
{
    image im(21, 21);
    // Shackle: a ring above the body.
    for (int y = 1; y < 11; y++)
        for (int x = 0; x < 21; x++) {
            double d = std::hypot(x - 10.0, y - 9.0);
            if (d >= 4.5 && d <= 6.5 && y <= 9) im.put(x, y, 150, 150, 150);
        }
    im.rect(4, 9, 5, 10, 150, 150, 150);
    im.rect(15, 9, 16, 10, 150, 150, 150);
    im.rect(3, 10, 17, 19, 128, 128, 128);
    im.rect(4, 11, 16, 18, 170, 170, 170);
    im.rect(9, 13, 11, 16, 60, 60, 60);
    return im;
}

static image make_no_fighting()
{
    image im(17, 17);
    // Sword from lower left to upper right.
    for (int i = 3; i <= 13; i++) im.put(i, 16 - i, 200, 200, 210), im.put(i + 1, 16 - i, 160, 160, 170);
    im.rect(3, 10, 6, 11, 150, 110, 60);
    // Red prohibition sign over it.
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 17; x++) {
            double d = std::hypot(x - 8.0, y - 8.0);
            if (d >= 6.5 && d <= 8.3) im.put(x, y, 220, 30, 30);
        }
    for (int i = 3; i <= 13; i++) im.put(i, i, 220, 30, 30), im.put(i + 1, i, 220, 30, 30);
    return im;
}

static image make_sleeping()
{
    image im(17, 17);
    auto z = [&](int x, int y, int s) {
        for (int i = 0; i < s; i++) {
            im.put(x + i, y, 140, 200, 255);
            im.put(x + i, y + s - 1, 140, 200, 255);
            im.put(x + s - 1 - i, y + i, 140, 200, 255);
        }
    };
    z(1, 10, 6);
    z(7, 5, 5);
    z(12, 1, 4);
    return im;
}

static image make_hand(int r, int g, int b)
{
    image im(17, 17);
    im.rect(4, 8, 11, 15, r, g, b);  // palm
    const int tops[4] = {4, 2, 3, 5};
    for (int f = 0; f < 4; f++) im.rect(4 + f * 2, tops[f], 5 + f * 2, 8, r, g, b);  // fingers
    for (int f = 1; f < 4; f++)
        for (int y = tops[f] > tops[f - 1] ? tops[f] : tops[f - 1]; y <= 7; y++) im.put(4 + f * 2, y, r / 2, g / 2, b / 2);
    im.rect(12, 9, 13, 12, r, g, b);  // thumb
    im.rect(13, 7, 14, 9, r, g, b);
    // Dark outline for contrast on any background.
    image out = im;
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 17; x++) {
            if (im.rgba[((size_t)y * 17 + x) * 4 + 3]) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < 17 && yy < 17 && im.rgba[((size_t)yy * 17 + xx) * 4 + 3]) edge = true;
                }
            if (edge) out.put(x, y, 30, 30, 30, 200);
        }
    return out;
}

static void emit(FILE *f, const char *name, const image &im)
{
    std::vector<uint8_t> png = encode(im);
    fprintf(f, "extern const unsigned char %s[];\nconst unsigned char %s[] = {", name, name);
    for (size_t i = 0; i < png.size(); i++) fprintf(f, "%s%u,", i % 20 ? "" : "\n    ", png[i]);
    fprintf(f, "\n};\nextern const unsigned int %s_size;\nconst unsigned int %s_size = %zu;\n\n", name, name, png.size());
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_builtin_images OUTPUT.cpp\n");
        return 2;
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        perror(tmp.c_str());
        return 1;
    }
    fprintf(f, "// Generated by make_builtin_images at build time; do not edit.\n\n");
    emit(f, "builtin_logo_png", make_logo());
    emit(f, "builtin_scroll_lock_png", make_padlock());
    emit(f, "builtin_status_no_fighting_png", make_no_fighting());
    emit(f, "builtin_status_sleeping_png", make_sleeping());
    emit(f, "builtin_status_red_hand_png", make_hand(220, 40, 40));
    emit(f, "builtin_status_blue_hand_png", make_hand(140, 200, 255));
    emit(f, "builtin_status_green_hand_png", make_hand(60, 200, 60));
    if (fclose(f) != 0 || rename(tmp.c_str(), argv[1]) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
