// automap_draw.cpp - rendering of the automap grid and of the view onto it.
//
// Index:
//   [colours]   terrain tables and derived shades
//   [terrain]   pass 1: room squares, blends between rooms, corner blends, speckles
//   [corners]   pass 2: wall joins and diagonal passages
//   [roads]     pass 3: roads and trails with their wiggle
//   [markers]   pass 4: star and up/down chevrons
//   [walls]     pass 5: walls and door marks
//   [view]      the window onto the map, the player's marker, the zoom squares
//   [compass]   arrows, labels, sectors
//
// Notation as in the passes: c the cell size, h = c / 2, q = c / 4; cell column x covers pixels c*x to
// c*x + c - 1; xm = c*x + h is a cell's middle pixel. Cost: one pass over the 23 x 23 cells per pass, a
// few lines per cell; the map is rendered once per record, never per repaint.
#include "automap_draw.h"

#include <cmath>
#include <cstdlib>

#include "direction.h"

const xirr_rgb xirr_automap_black = {0, 0, 0};
const xirr_rgb xirr_automap_white = {255, 255, 255};
const xirr_rgb xirr_automap_door_red = {192, 0, 0};
const xirr_rgb xirr_automap_door_green = {0, 128, 0};
const xirr_rgb xirr_automap_road_dark = {92, 51, 23};
const xirr_rgb xirr_automap_road_light = {131, 90, 34};

namespace {

constexpr int N = XIRR_AUTOMAP_GRID;

// ---- [colours] ----------------------------------------------------------------------------------

// Base, shadow and highlight of each terrain type as 0xRRGGBB; 0 in the last two means derived.
const uint32_t terrain_table[XIRR_AUTOMAP_TERRAIN_TYPES][3] = {
    {0x404040, 0, 0},        {0x606060, 0, 0},        {0x805A22, 0, 0},        {0x00FF00, 0, 0},
    {0x00C000, 0, 0},        {0x008000, 0, 0},        {0x004000, 0, 0},        {0x406080, 0, 0},
    {0x60A060, 0, 0},        {0xF0F020, 0, 0},        {0xC0C0C0, 0, 0},        {0x808080, 0, 0},
    {0xF0F040, 0, 0},        {0x805080, 0, 0},        {0xF0F060, 0, 0},        {0x409040, 0, 0},
    {0xF0F080, 0, 0},        {0x20C040, 0, 0},        {0x000080, 0, 0},        {0x00F0F0, 0x00C0F0, 0x80FFFF},
    {0x0020D0, 0, 0},        {0x000060, 0, 0},        {0x303030, 0, 0},        {0x000000, 0, 0},
    {0xD8D8D8, 0xC0FFFF, 0xD8FFFF}, {0xFF2000, 0xE00000, 0xFFA000}, {0x806060, 0, 0}, {0x404040, 0, 0},
    {0x907040, 0, 0},        {0x20A060, 0, 0},        {0xF0F0A0, 0, 0},        {0xFFFFFF, 0, 0},
    {0x0010A0, 0, 0},        {0x808080, 0, 0},        {0x006000, 0, 0},
};

xirr_rgb unpack(uint32_t v) { return {(v >> 16) & 255, (v >> 8) & 255, v & 255}; }

uint32_t shade(uint32_t channel) { return channel * 85 / 100; }
uint32_t brighten(uint32_t channel) { return channel * 120 > 25599 ? 255 : channel * 120 / 100; }

xirr_rgb base_of(const xirr_automap_grid *g, int x, int y)
{
    xirr_rgb base = xirr_automap_black;
    if (xirr_automap_room_drawn(g, x, y))
        xirr_automap_terrain_colors(xirr_automap_cell(g, x, y, XIRR_AMV_TERRAIN), nullptr, &base, nullptr);
    return base;
}

}  // namespace

void xirr_automap_terrain_colors(int32_t type, xirr_rgb *shadow, xirr_rgb *base, xirr_rgb *highlight)
{
    // Signed check: a negative type from a byte below 64 must not index the table.
    const uint32_t *row = terrain_table[(type >= 0 && type < XIRR_AUTOMAP_TERRAIN_TYPES) ? type : 0];
    xirr_rgb b = unpack(row[0]);
    xirr_rgb s = row[1] ? unpack(row[1]) : xirr_rgb{shade(b.red), shade(b.green), shade(b.blue)};
    xirr_rgb h = row[2] ? unpack(row[2]) : xirr_rgb{brighten(b.red), brighten(b.green), brighten(b.blue)};
    if (shadow) *shadow = s;
    if (base) *base = b;
    if (highlight) *highlight = h;
}

// ---- [canvas] -----------------------------------------------------------------------------------

namespace {

// Where drawing goes: a pixel view onto part of a larger picture (the map, or the view), whose pixel
// (0, 0) is the picture's (ox, oy). The helpers take the picture's coordinates and clip to the part
// pixel for pixel as the whole picture would: lines and single pixels by the primitives' exact
// clipping, gradient rectangles one line at a time with the colour the whole rectangle gives that line
// (the primitive restarts a gradient at the first visible column, which a part must not do).
struct canvas {
    const xirr_pixel_view *v;
    int64_t ox, oy;
    // 1 when nothing drawn for the cell at grid (x, y) can reach this part: whatever a pass draws for
    // a cell stays within two cells of it on every side. Only saves time; clipping keeps it exact.
    int misses(int x, int y, int32_t c) const
    {
        const int64_t x0 = (int64_t)c * (x - 2), x1 = (int64_t)c * (x + 3), y0 = (int64_t)c * (y - 2),
                      y1 = (int64_t)c * (y + 3);
        return x1 < ox || x0 >= ox + v->width || y1 < oy || y0 >= oy + v->height;
    }
};

canvas whole(const xirr_pixel_view *v) { return {v, 0, 0}; }

void line(const canvas &cv, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb *colour)
{
    xirr_pv_draw_line(cv.v, x1 - cv.ox, y1 - cv.oy, x2 - cv.ox, y2 - cv.oy, colour);
}

void gradient_line(const canvas &cv, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb *a,
                   const xirr_rgb *b)
{
    xirr_pv_draw_gradient_line(cv.v, x1 - cv.ox, y1 - cv.oy, x2 - cv.ox, y2 - cv.oy, a, b);
}

void pixel(const canvas &cv, int64_t x, int64_t y, const xirr_rgb *colour)
{
    xirr_pv_set_pixel(cv.v, x - cv.ox, y - cv.oy, colour);
}

void pixel_rgb(const canvas &cv, int64_t x, int64_t y, int red, int green, int blue)
{
    xirr_pv_set_pixel_rgb(cv.v, x - cv.ox, y - cv.oy, red, green, blue);
}

// Coordinates of one picture are small (23 cells of at most 399 pixels, the view less): the int32
// arguments of the rectangle primitives hold them and their differences.
void rect(const canvas &cv, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb *colour)
{
    xirr_pv_fill_rect(cv.v, (int32_t)(x1 - cv.ox), (int32_t)(y1 - cv.oy), (int32_t)(x2 - cv.ox),
                      (int32_t)(y2 - cv.oy), colour);
}

// The colour of line k (0 the first) of a gradient of count lines from a to b, as the primitives
// compute it: 8.8 fixed point, a step of (b - a) / (count + 1), added before each line.
xirr_rgb gradient_colour(const xirr_rgb *a, const xirr_rgb *b, int64_t count, int64_t k)
{
    const int64_t divisor = count + 1;
    auto channel = [&](uint32_t from, uint32_t to) {
        const int64_t step = ((int64_t)to * 256 - (int64_t)from * 256) / divisor;
        return (uint32_t)(uint8_t)(((int64_t)from * 256 + (k + 1) * step) >> 8);
    };
    return {channel(a->red, b->red), channel(a->green, b->green), channel(a->blue, b->blue)};
}

// xirr_pv_x_gradient_rect (colour changing along x) and xirr_pv_y_gradient_rect for a part.
void x_gradient(const canvas &cv, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb *a,
                const xirr_rgb *b)
{
    const int64_t lo = x1 < x2 ? x1 : x2, hi = x1 < x2 ? x2 : x1;
    const int64_t first = lo > cv.ox ? lo : cv.ox, last = hi < cv.ox + cv.v->width - 1 ? hi : cv.ox + cv.v->width - 1;
    for (int64_t x = first; x <= last; x++) {
        const xirr_rgb colour = gradient_colour(a, b, hi - lo + 1, x - lo);
        rect(cv, x, y1, x, y2, &colour);
    }
}

void y_gradient(const canvas &cv, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb *a,
                const xirr_rgb *b)
{
    const int64_t lo = y1 < y2 ? y1 : y2, hi = y1 < y2 ? y2 : y1;
    const int64_t first = lo > cv.oy ? lo : cv.oy, last = hi < cv.oy + cv.v->height - 1 ? hi : cv.oy + cv.v->height - 1;
    for (int64_t y = first; y <= last; y++) {
        const xirr_rgb colour = gradient_colour(a, b, hi - lo + 1, y - lo);
        rect(cv, x1, y, x2, y, &colour);
    }
}

// ---- [texture random] ---------------------------------------------------------------------------

// The platform's rand() after srand(), reproduced: glibc's additive feedback generator of degree 31
// and separation 3, its state seeded with the 16807 multiplier and run on 310 draws. The textures come
// out as they always have on this platform, while a draw costs a few instructions instead of a locked
// library call (a large map draws millions of speckles), and nobody else's rand() use moves them.
struct texture_random {
    int32_t r[31];
    int front = 3, rear = 0;

    void seed(uint32_t s)
    {
        if (s == 0) s = 1;
        r[0] = (int32_t)s;
        int32_t word = (int32_t)s;
        for (int i = 1; i < 31; i++) {
            const long hi = word / 127773, lo = word % 127773;
            long next = 16807 * lo - 2836 * hi;
            if (next < 0) next += 2147483647;
            word = (int32_t)next;
            r[i] = word;
        }
        front = 3;
        rear = 0;
        for (int i = 0; i < 310; i++) draw();
    }
    int32_t draw()
    {
        const uint32_t value = (uint32_t)r[front] + (uint32_t)r[rear];
        r[front] = (int32_t)value;
        front = front == 30 ? 0 : front + 1;
        rear = rear == 30 ? 0 : rear + 1;
        return (int32_t)(value >> 1);
    }
};

texture_random texture;

int32_t seed_of(const xirr_automap_grid *g, int x, int y) { return xirr_automap_cell(g, x, y, XIRR_AMV_SEED); }

// Seeds are combined in unsigned arithmetic: a seed from a byte above 127 doubled never overflows.
void reseed(int32_t a, int32_t b_doubled_or_plain) { texture.seed((unsigned)a ^ (unsigned)b_doubled_or_plain); }
int32_t twice(int32_t seed) { return (int32_t)((uint32_t)seed * 2u); }
int32_t next_random() { return texture.draw(); }

}  // namespace

void xirr_automap_texture_srand(uint32_t seed) { texture.seed(seed); }
int32_t xirr_automap_texture_rand() { return texture.draw(); }

// ---- [terrain] ----------------------------------------------------------------------------------

static void draw_terrain(const canvas &cv, const xirr_automap_grid *g, int32_t c)
{
    const int32_t h = c / 2;
    for (int y = 1; y < N; y += 2)
        for (int x = 1; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (!xirr_automap_room_drawn(g, x, y)) continue;
            xirr_rgb base = base_of(g, x, y);
            rect(cv, c * x - h + 1, c * y - h + 1, c * x - h + 2 * c, c * y - h + 2 * c, &base);
        }
    // Blends between rooms in a column, then in a row; an absent room counts as black.
    for (int y = 2; y <= 20; y += 2)
        for (int x = 1; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (!xirr_automap_room_drawn(g, x, y - 1) && !xirr_automap_room_drawn(g, x, y + 1)) continue;
            xirr_rgb a = base_of(g, x, y - 1), b = base_of(g, x, y + 1);
            y_gradient(cv, c * x + h + 3 - c, c * y + h, c * x + h + c - 1, c * y + h + 2, &a, &b);
        }
    for (int y = 1; y < N; y += 2)
        for (int x = 2; x <= 20; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (!xirr_automap_room_drawn(g, x - 1, y) && !xirr_automap_room_drawn(g, x + 1, y)) continue;
            xirr_rgb a = base_of(g, x - 1, y), b = base_of(g, x + 1, y);
            x_gradient(cv, c * x + h, c * y + h + 3 - c, c * x + h + 2, c * y + h + c - 1, &a, &b);
        }
    // Corner blends: a 3 x 3 bilinear block; channels in signed arithmetic (a darker corner gives a
    // negative difference, which must truncate toward zero, not wrap).
    for (int y = 2; y <= 20; y += 2)
        for (int x = 2; x <= 20; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (!xirr_automap_room_drawn(g, x - 1, y - 1) && !xirr_automap_room_drawn(g, x + 1, y - 1) &&
                !xirr_automap_room_drawn(g, x - 1, y + 1) && !xirr_automap_room_drawn(g, x + 1, y + 1))
                continue;
            xirr_rgb nw = base_of(g, x - 1, y - 1), ne = base_of(g, x + 1, y - 1);
            xirr_rgb sw = base_of(g, x - 1, y + 1), se = base_of(g, x + 1, y + 1);
            const int32_t cnw[3] = {(int32_t)nw.red, (int32_t)nw.green, (int32_t)nw.blue};
            const int32_t cne[3] = {(int32_t)ne.red, (int32_t)ne.green, (int32_t)ne.blue};
            const int32_t csw[3] = {(int32_t)sw.red, (int32_t)sw.green, (int32_t)sw.blue};
            const int32_t cse[3] = {(int32_t)se.red, (int32_t)se.green, (int32_t)se.blue};
            int32_t xm = c * x + h, ym = c * y + h;
            for (int i = 1; i <= 3; i++)
                for (int j = 1; j <= 3; j++) {
                    int32_t out[3];
                    for (int ch = 0; ch < 3; ch++) {
                        int32_t L = cnw[ch] + i * ((csw[ch] - cnw[ch]) / 4);
                        int32_t R = cne[ch] + i * ((cse[ch] - cne[ch]) / 4);
                        out[ch] = L + j * ((R - L) / 4);
                    }
                    pixel_rgb(cv, xm + j - 1, ym + i - 1, out[0], out[1], out[2]);
                }
        }
    // Speckles, reproducible from the room's seed.
    const int32_t side = 2 * c - 3;
    const int32_t count = (side * side) >> 5;
    for (int y = 1; y < N; y += 2)
        for (int x = 1; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (!xirr_automap_room_drawn(g, x, y)) continue;
            xirr_rgb shadow, highlight;
            xirr_automap_terrain_colors(xirr_automap_cell(g, x, y, XIRR_AMV_TERRAIN), &shadow, nullptr, &highlight);
            texture.seed((unsigned)seed_of(g, x, y));
            int64_t x0 = c * x - h + 2, y0 = c * y - h + 2;
            for (int pass = 0; pass < 2; pass++)
                for (int32_t n = 0; n < count; n++) {
                    int64_t a = next_random() & 32767;
                    int64_t b = next_random() & 32767;
                    pixel(cv, x0 + ((side * a) >> 15), y0 + ((side * b) >> 15), pass ? &shadow : &highlight);
                }
        }
}

// ---- [corners] ----------------------------------------------------------------------------------

static void draw_corners(const canvas &cv, const xirr_automap_grid *g, int32_t c)
{
    const int32_t h = c / 2, q = c / 4;
    const xirr_rgb *W = &xirr_automap_white;
    for (int y = 0; y < N; y += 2)
        for (int x = 0; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            const int64_t y0 = c * y, xm = c * x + h, ym = c * y + h;
            uint32_t corner = (uint32_t)xirr_automap_cell(g, x, y, XIRR_AMV_WALL);
            int32_t low = corner & 63, high = (corner >> 16) & 63;
            int nw = xirr_automap_room_drawn(g, x - 1, y - 1), ne = xirr_automap_room_drawn(g, x + 1, y - 1);
            int sw = xirr_automap_room_drawn(g, x - 1, y + 1), se = xirr_automap_room_drawn(g, x + 1, y + 1);
            int32_t pn = xirr_automap_cell(g, x, y - 1, XIRR_AMV_WALL);
            int32_t ps = xirr_automap_cell(g, x, y + 1, XIRR_AMV_WALL);
            int32_t pw = xirr_automap_cell(g, x - 1, y, XIRR_AMV_WALL);
            int32_t pe = xirr_automap_cell(g, x + 1, y, XIRR_AMV_WALL);

            int falling = low != 4 && (nw || se);
            int rising = high != 4 && (ne || sw);
            if (falling) {
                xirr_rgb a = base_of(g, x - 1, y - 1), b = base_of(g, x + 1, y + 1);
                int upper = !(ne && (pn == 0 || pe == 0));
                if (upper) {
                    line(cv, xm + 1, y0 + 1, xm + 1 + h, ym + 1, W);
                    line(cv, xm + 2, y0 + 1, xm + 1 + h, ym, W);
                    line(cv, xm + 3, y0 + 1, xm + 1 + h, ym - 1, W);
                    line(cv, xm + 3, y0, xm + 2 + h, ym - 1, W);
                    for (int32_t k = 0; k < h; k++)
                        gradient_line(cv, xm, y0 + 1 + k, xm + 1 + h - k, ym + 2, &a, &b);
                }
                if (!(sw && (ps == 0 || pw == 0))) {
                    line(cv, xm + 1 - h, ym + 1, xm, ym + h + 1, W);
                    line(cv, xm + 1 - h, ym + 2, xm, ym + h + 1, W);
                    line(cv, xm + 1 - h, ym + 3, xm - 1, ym + h + 1, W);
                    line(cv, xm - h, ym + 3, xm - 1, ym + h + 2, W);
                    for (int32_t k = 0; k < h; k++)
                        gradient_line(cv, xm + 1 - h + k, ym, xm + 2, ym + h + 1 - k, &a, &b);
                    if (upper && (low == 3 || low == 2)) {
                        const xirr_rgb *door = low == 3 ? &xirr_automap_door_red : &xirr_automap_door_green;
                        line(cv, xm + q, ym + 2 - q, xm + 2 - q, ym + q, door);
                        line(cv, xm + 1 + q, ym + 2 - q, xm + 2 - q, ym + q + 1, door);
                    }
                }
            }
            if (rising) {
                xirr_rgb a = base_of(g, x - 1, y + 1), b = base_of(g, x + 1, y - 1);
                int upper = !(nw && (pn == 0 || pw == 0));
                if (upper) {
                    line(cv, xm + 1 - h, ym + 1, xm + 1, y0 + 1, W);
                    line(cv, xm + 1 - h, ym, xm, y0 + 1, W);
                    line(cv, xm + 1 - h, ym - 1, xm - 1, y0 + 1, W);
                    line(cv, xm - h, ym - 1, xm - 1, y0, W);
                    for (int32_t k = 0; k < h; k++)
                        gradient_line(cv, xm + 1 - h + k, ym + 2, xm + 2, y0 + 1 + k, &a, &b);
                }
                if (!(se && (ps == 0 || pe == 0))) {
                    line(cv, xm + 1, ym + h + 1, xm + 1 + h, ym + 1, W);
                    line(cv, xm + 2, ym + h + 1, xm + 1 + h, ym + 2, W);
                    line(cv, xm + 3, ym + h + 1, xm + 1 + h, ym + 3, W);
                    line(cv, xm + 3, ym + h + 2, xm + 2 + h, ym + 3, W);
                    for (int32_t k = 0; k < h; k++)
                        gradient_line(cv, xm, ym + h + 1 - k, xm + 1 + h - k, ym, &a, &b);
                    if (upper && (high == 3 || high == 2)) {
                        const xirr_rgb *door = high == 3 ? &xirr_automap_door_red : &xirr_automap_door_green;
                        line(cv, xm + 2 - q, ym + 2 - q, xm + q, ym + q, door);
                        line(cv, xm + 2 - q, ym + 1 - q, xm + 1 + q, ym + q, door);
                    }
                }
            }
            if (falling || rising) continue;
            // Wall stubs toward the walled passages next to the corner.
            if (y > 0 && pn != 0) {
                line(cv, xm, y0 + 1, xm, ym + 1, W);
                line(cv, xm + 1, y0, xm + 1, ym + 2, W);
                line(cv, xm + 2, y0 + 1, xm + 2, ym + 1, W);
            }
            if (y <= 21 && ps != 0) {
                line(cv, xm, ym + 1, xm, ym + h + 1, W);
                line(cv, xm + 1, ym, xm + 1, ym + h + 2, W);
                line(cv, xm + 2, ym + 1, xm + 2, ym + h + 1, W);
            }
            if (x > 0 && pw != 0) {
                line(cv, xm + 1 - h, ym, xm + 1, ym, W);
                line(cv, xm - h, ym + 1, xm + 2, ym + 1, W);
                line(cv, xm + 1 - h, ym + 2, xm + 1, ym + 2, W);
            }
            if (x <= 21 && pe != 0) {
                line(cv, xm + 1, ym, xm + 1 + h, ym, W);
                line(cv, xm, ym + 1, xm + h + 2, ym + 1, W);
                line(cv, xm + 1, ym + 2, xm + 1 + h, ym + 2, W);
            }
        }
}

// ---- [roads] ------------------------------------------------------------------------------------

namespace {

// The wiggle that bends roads and trails: a state 0..6 whose offset is 0, 0, 1, 1, 1, 2, 2.
struct wiggle {
    int s = 3;
    int offset() const
    {
        static const int offsets[7] = {0, 0, 1, 1, 1, 2, 2};
        return offsets[s];
    }
    void step(int r)
    {
        static const int down[7] = {0, 0, 0, 2, 3, 3, 5};
        static const int up[7] = {1, 3, 3, 4, 6, 6, 6};
        r &= 15;
        if (r < 4 && s > 0)
            s = down[s];
        else if (r >= 12 && s < 6)
            s = up[s];
    }
};

int has_way(const xirr_automap_grid *g, int x, int y)
{
    return xirr_automap_room_drawn(g, x, y) && (xirr_automap_cell(g, x, y, XIRR_AMV_MARKERS) & 6) != 0;
}
int has_road(const xirr_automap_grid *g, int x, int y)
{
    return (xirr_automap_cell(g, x, y, XIRR_AMV_MARKERS) & XIRR_AM_MARK_ROAD) != 0;
}

// A straight road or trail from start to end along one axis; horizontal when along_row. centre is the
// other coordinate of its middle line.
void straight_way(const canvas &cv, int along_row, int road, int64_t start, int64_t end, int64_t centre)
{
    const xirr_rgb *dark = &xirr_automap_road_dark, *light = &xirr_automap_road_light;
    auto put = [&](int64_t along, int64_t across, const xirr_rgb *colour) {
        if (along_row)
            pixel(cv, along, across, colour);
        else
            pixel(cv, across, along, colour);
    };
    wiggle w;
    if (road) {
        if (along_row) put(start - 1, centre, dark);
        for (int64_t p = start; p <= end; p++) {
            int64_t o = centre + 1 - w.offset();
            put(p, o - 1, light);
            put(p, o + 1, light);
            put(p, o, dark);
            w.step(next_random());
        }
        put(end + 1, centre - 1, light);
        put(end + 1, centre + 1, light);
        put(end + 1, centre, dark);
        put(end + 2, centre, dark);
        return;
    }
    for (int64_t p = start; p <= end; p++) {
        int64_t o = (start + 1 < p && p < end - 1) ? centre + 1 - w.offset() : centre;
        if (next_random() & 240) put(p, o, dark);
        w.step(next_random());
    }
}

// A diagonal staircase of 2c steps from (px, py) toward the upper right (dir 1) or upper left (dir -1).
void staircase(const canvas &cv, int64_t px, int64_t py, int32_t c, int dir, int64_t end_x, int64_t end_y)
{
    const xirr_rgb *dark = &xirr_automap_road_dark;
    for (int32_t i = 0; i < 2 * c; i++) {
        if (next_random() & 1)
            pixel(cv, px, py - 1, dark);
        else
            pixel(cv, px + dir, py, dark);
        pixel(cv, px, py, dark);
        px += dir;
        py -= 1;
    }
    pixel(cv, end_x, end_y, dark);
}

}  // namespace

static void draw_roads(const canvas &cv, const xirr_automap_grid *g, int32_t c)
{
    const int32_t h = c / 2;
    const xirr_rgb *light = &xirr_automap_road_light;
    // Along a row.
    for (int y = 1; y < N; y += 2)
        for (int x = 2; x <= 20; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (xirr_automap_cell(g, x, y, XIRR_AMV_WALL) == 4) continue;
            if (!has_way(g, x - 1, y) || !has_way(g, x + 1, y)) continue;
            reseed(seed_of(g, x + 1, y), seed_of(g, x - 1, y));
            int64_t xc = c * x + h + 1, yc = c * y + h + 1;
            straight_way(cv, 1, has_road(g, x - 1, y) && has_road(g, x + 1, y), xc - c, xc + c - 1, yc);
        }
    // Along a column.
    for (int y = 2; y <= 20; y += 2)
        for (int x = 1; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (xirr_automap_cell(g, x, y, XIRR_AMV_WALL) == 4) continue;
            if (!has_way(g, x, y - 1) || !has_way(g, x, y + 1)) continue;
            reseed(seed_of(g, x, y + 1), twice(seed_of(g, x, y - 1)));
            int64_t xc = c * x + h + 1, yc = c * y + h + 1;
            straight_way(cv, 0, has_road(g, x, y - 1) && has_road(g, x, y + 1), yc - c, yc + c - 1, xc);
        }
    // Diagonals through the corners: the low value pairs with SW-NE here, the high value with NW-SE.
    for (int y = 2; y <= 20; y += 2)
        for (int x = 2; x <= 20; x += 2) {
            if (cv.misses(x, y, c)) continue;
            uint32_t corner = (uint32_t)xirr_automap_cell(g, x, y, XIRR_AMV_WALL);
            int64_t xc = c * x + h + 1, yc = c * y + h + 1;
            if ((corner & 63) != 4 && has_way(g, x + 1, y - 1) && has_way(g, x - 1, y + 1)) {
                reseed(seed_of(g, x - 1, y + 1), twice(seed_of(g, x + 1, y - 1)));
                if (has_road(g, x + 1, y - 1) && has_road(g, x - 1, y + 1)) {
                    line(cv, xc - c - 1, yc + c, xc + c, yc - c - 1, light);
                    line(cv, xc - c, yc + c + 1, xc + c + 1, yc - c, light);
                }
                staircase(cv, xc - c, yc + c, c, 1, xc + c, yc - c);
            }
            if (((corner >> 16) & 63) != 4 && has_way(g, x - 1, y - 1) && has_way(g, x + 1, y + 1)) {
                reseed(seed_of(g, x + 1, y + 1), twice(seed_of(g, x - 1, y - 1)));
                if (has_road(g, x - 1, y - 1) && has_road(g, x + 1, y + 1)) {
                    line(cv, xc + c + 1, yc + c, xc - c, yc - c - 1, light);
                    line(cv, xc + c, yc + c + 1, xc - c - 1, yc - c, light);
                }
                staircase(cv, xc + c, yc + c, c, -1, xc - c, yc - c);
            }
        }
}

// ---- [markers] ----------------------------------------------------------------------------------

static void draw_markers(const canvas &cv, const xirr_automap_grid *g, int32_t c)
{
    const int32_t h = c / 2, s = c - 2, d = c / 3;
    const xirr_rgb *B = &xirr_automap_black;
    for (int y = 1; y < N; y += 2)
        for (int x = 1; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            if (!xirr_automap_room_drawn(g, x, y)) continue;
            int32_t marks = xirr_automap_cell(g, x, y, XIRR_AMV_MARKERS);
            int64_t xc = c * x + h + 1, yc = c * y + h + 1;
            if (marks & XIRR_AM_MARK_STAR) {
                int64_t px = xc, py = yc - s;
                double a = 0;
                for (int i = 0; i < 8; i++) {
                    a += 2.3561944901925003;
                    int64_t qx = xc - (int64_t)(std::sin(a) * s), qy = yc - (int64_t)(std::cos(a) * s);
                    line(cv, px, py, qx, qy, B);
                    px = qx;
                    py = qy;
                }
                continue;
            }
            if (marks & XIRR_AM_MARK_UP) {
                int64_t t = yc - s;
                line(cv, xc, t, xc - d, t + d, B);
                line(cv, xc, t, xc + d, t + d, B);
                line(cv, xc, t + 1, xc - d, t + d + 1, B);
                line(cv, xc, t + 1, xc + d, t + d + 1, B);
            }
            if (marks & XIRR_AM_MARK_DOWN) {
                int64_t b = yc + s;
                line(cv, xc, b, xc - d, b - d, B);
                line(cv, xc, b, xc + d, b - d, B);
                line(cv, xc, b - 1, xc - d, b - d - 1, B);
                line(cv, xc, b - 1, xc + d, b - d - 1, B);
            }
        }
}

// ---- [walls] ------------------------------------------------------------------------------------

namespace {
const xirr_rgb *door_colour(int32_t value)
{
    return value == 3 ? &xirr_automap_door_red : value == 2 ? &xirr_automap_door_green : nullptr;
}
}  // namespace

static void draw_walls(const canvas &cv, const xirr_automap_grid *g, int32_t c)
{
    const int32_t h = c / 2;
    const xirr_rgb *W = &xirr_automap_white;
    for (int y = 0; y < N; y += 2)
        for (int x = 1; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            int32_t value = xirr_automap_cell(g, x, y, XIRR_AMV_WALL);
            int64_t X = c * x, Y = c * y;
            if (value == 4) {
                line(cv, X + 1, Y + h, X + c, Y + h, W);
                line(cv, X, Y + h + 1, X + c + 1, Y + h + 1, W);
                line(cv, X + 1, Y + h + 2, X + c, Y + h + 2, W);
            } else if (const xirr_rgb *door = door_colour(value)) {
                line(cv, X + 1, Y + h + 1, X + c, Y + h + 1, door);
            }
        }
    for (int y = 1; y < N; y += 2)
        for (int x = 0; x < N; x += 2) {
            if (cv.misses(x, y, c)) continue;
            int32_t value = xirr_automap_cell(g, x, y, XIRR_AMV_WALL);
            int64_t X = c * x, Y = c * y;
            if (value == 4) {
                line(cv, X + h, Y + 1, X + h, Y + c, W);
                line(cv, X + h + 1, Y, X + h + 1, Y + c + 1, W);
                line(cv, X + h + 2, Y + 1, X + h + 2, Y + c, W);
            } else if (const xirr_rgb *door = door_colour(value)) {
                line(cv, X + h + 1, Y + 1, X + h + 1, Y + c, door);
            }
        }
}

void xirr_automap_draw_terrain(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c)
{
    if (v && v->data) draw_terrain(whole(v), g, c);
}
void xirr_automap_draw_corners(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c)
{
    if (v && v->data) draw_corners(whole(v), g, c);
}
void xirr_automap_draw_roads(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c)
{
    if (v && v->data) draw_roads(whole(v), g, c);
}
void xirr_automap_draw_markers(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c)
{
    if (v && v->data) draw_markers(whole(v), g, c);
}
void xirr_automap_draw_walls(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c)
{
    if (v && v->data) draw_walls(whole(v), g, c);
}

void xirr_automap_render_part(const xirr_pixel_view *v, int32_t x, int32_t y, const xirr_automap_grid *g,
                              int32_t c, int in_play)
{
    if (!v || !v->data) return;
    xirr_pv_clear(v, &xirr_automap_black);
    if (!in_play || !g || c < 1) return;
    const canvas cv = {v, x, y};
    draw_terrain(cv, g, c);
    draw_corners(cv, g, c);
    draw_roads(cv, g, c);
    draw_markers(cv, g, c);
    draw_walls(cv, g, c);
}

void xirr_automap_render_map(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c, int in_play)
{
    xirr_automap_render_part(v, 0, 0, g, c, in_play);
}

// ---- [compass] ----------------------------------------------------------------------------------

namespace {

struct sector_row {
    const char *label;
    int32_t angle;
    int32_t exit_bit;
    int big_arrow;  // S2 (diagonals) rather than S1
    const char *command;
};

const sector_row sector_rows[XIRR_AUTOMAP_SECTORS] = {
    {nullptr, 0, 0, 0, nullptr},         {"E", 90, 4, 0, "east"},         {"SE", 135, 8, 1, "southeast"},
    {"S", 180, 16, 0, "south"},          {"SW", -135, 32, 1, "southwest"}, {"W", 270, 64, 0, "west"},
    {"NW", -45, 128, 1, "northwest"},    {"N", 0, 1, 0, "north"},          {"NE", 45, 2, 1, "northeast"},
    {"D", 180, 512, 0, "down"},          {"U", 0, 256, 0, "up"},
};

int64_t round_half_up(double value) { return (int64_t)std::floor(value + 0.5); }

}  // namespace

const char *xirr_automap_sector_command(int sector)
{
    return (sector > 0 && sector < XIRR_AUTOMAP_SECTORS) ? sector_rows[sector].command : nullptr;
}

int32_t xirr_automap_sector_at(int32_t x, int32_t y, int32_t view_size, int32_t c)
{
    const int32_t V = view_size;
    if (x >= (V * 84) / 100) {
        if (y >= (V * 84) / 100) return 9;
        if (y <= (V * 16) / 100) return 10;
    }
    int32_t dx = x - V / 2, dy = y - V / 2;
    if (dx >= -(c + 1) && dx <= c + 1 && dy >= -(c + 1) && dy <= c + 1) return 0;
    int32_t a = xirr_direction_angle(dx, dy);
    return a + 22 > 359 ? (a + 22) / 45 - 7 : (a + 22) / 45 + 1;
}

namespace {

void arrow(const canvas &cv, int64_t x, int64_t y, int32_t angle, int32_t size, const xirr_rgb *outline,
           const xirr_rgb *fill)
{
    double a = angle * 3.1415926536 / 180.0;
    double rr = (double)(size / 4);
    int32_t ux = (int32_t)round_half_up(rr * std::cos(a)), uy = (int32_t)round_half_up(rr * std::sin(a));
    int32_t wx = (int32_t)round_half_up(-rr * std::sin(a)), wy = (int32_t)round_half_up(rr * std::cos(a));
    const xirr_point p[7] = {
        {-4 * wx, -4 * wy},           {4 * ux, 4 * uy},           {2 * ux, 2 * uy}, {2 * ux + 3 * wx, 2 * uy + 3 * wy},
        {-2 * ux + 3 * wx, -2 * uy + 3 * wy}, {-2 * ux, -2 * uy}, {-4 * ux, -4 * uy},
    };
    static const int shifts[8][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 7; i++) {
        const xirr_point &from = p[i], &to = p[(i + 1) % 7];
        for (const auto &s : shifts)
            line(cv, x + from.x + s[0], y + from.y + s[1], x + to.x + s[0], y + to.y + s[1], &xirr_automap_black);
    }
    // The fill walks its edges in floating point from the coordinates it is given: a part whose left
    // edge is the view's (any top) gets the whole view's pixels; one further right may differ from them
    // by a pixel at an arrow's edge.
    xirr_pv_draw_polygon(cv.v, 7, p, x - cv.ox, y - cv.oy, outline, fill);
}

void compass_label(const canvas &cv, const xirr_glyph_coverage *const *font, int64_t x, int64_t y,
                   int32_t half_width, int32_t half_height, int32_t angle, int32_t size, int hovered, int lit,
                   const char *text)
{
    static const xirr_rgb grey96 = {96, 96, 96}, grey32 = {32, 32, 32}, grey128 = {128, 128, 128};
    static const xirr_rgb green_hover = {64, 160, 64}, green_lit = {32, 64, 32}, red_hover = {64, 32, 32};
    const xirr_rgb *outline, *fill, *ink;
    if (hovered && lit) {
        outline = &xirr_automap_white, fill = &green_hover, ink = &xirr_automap_white;
    } else if (lit) {
        outline = &xirr_automap_white, fill = &green_lit, ink = &xirr_automap_white;
    } else if (hovered) {
        outline = &grey128, fill = &red_hover, ink = &xirr_automap_white;
    } else {
        outline = &grey96, fill = &grey32, ink = &grey96;
    }
    arrow(cv, x, y, angle, size, outline, fill);
    if (font && text)
        xirr_pv_draw_text_transparent(cv.v, font, text, (int32_t)(x - half_width - cv.ox),
                                      (int32_t)(y - half_height - cv.oy), ink);
}

}  // namespace

void xirr_automap_draw_arrow(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t angle, int32_t size,
                             const xirr_rgb *outline, const xirr_rgb *fill)
{
    if (v) arrow(whole(v), x, y, angle, size, outline, fill);
}

void xirr_automap_draw_compass_label(const xirr_pixel_view *v, const xirr_glyph_coverage *const *font, int32_t x,
                                     int32_t y, int32_t half_width, int32_t half_height, int32_t angle, int32_t size,
                                     int hovered, int lit, const char *text)
{
    if (v) compass_label(whole(v), font, x, y, half_width, half_height, angle, size, hovered, lit, text);
}

// ---- [view] -------------------------------------------------------------------------------------

void xirr_automap_draw_view(const xirr_pixel_view *dst, const xirr_automap_view_input *in)
{
    if (!dst || !dst->data || !in) return;
    const canvas cv = {dst, in->origin_x, in->origin_y};
    const int32_t V = in->view_size, cc = V / 2, c = in->cell_size;
    const xirr_rgb *W = &xirr_automap_white;
    if (!in->in_play) {
        xirr_pv_clear(dst, &xirr_automap_black);
        return;
    }
    if (in->zoom_step != 0) {
        xirr_pv_clear(dst, &xirr_automap_black);
        int64_t s = (int64_t)c * in->zoom_step, a = cc - s, b = a + 2 * s;
        for (int k = 0; k < 3; k++) {
            line(cv, a + k, a + k, b - k, a + k, W);
            line(cv, a + k, a + k, a + k, b - k, W);
            line(cv, a + k, b - k, b - k + 1, b - k, W);
            line(cv, b - k, a + k, b - k, b - k + 1, W);
        }
        return;
    }
    if (in->map && in->map->data) {
        // Where the map image's first pixel lands in this part: the whole map's place in the view
        // (centred, shifted by the slide), then the image's place in the map.
        const int64_t x = (int64_t)cc - in->map_size / 2 - in->scroll_x - 1 + in->map_x - cv.ox;
        const int64_t y = (int64_t)cc - in->map_size / 2 - in->scroll_y - 1 + in->map_y - cv.oy;
        // Anything not under the image is black, as the view of a whole map never leaves any.
        if (x > 0 || y > 0 || x + in->map->width < dst->width || y + in->map->height < dst->height)
            xirr_pv_clear(dst, &xirr_automap_black);
        xirr_pv_blit_ignore_alpha(dst, in->map, (int32_t)x, (int32_t)y);
    } else {
        xirr_pv_clear(dst, &xirr_automap_black);
    }

    // The player's marker: white, or the inverse of a light room so it always shows.
    xirr_rgb marker = *W;
    if (xirr_automap_room_drawn(in->grid, XIRR_AUTOMAP_CENTRE, XIRR_AUTOMAP_CENTRE)) {
        xirr_rgb base = base_of(in->grid, XIRR_AUTOMAP_CENTRE, XIRR_AUTOMAP_CENTRE);
        marker = {base.red < 176 ? 255u : 0u, base.green < 176 ? 255u : 0u, base.blue < 176 ? 255u : 0u};
    }
    for (int32_t hh = c / 2; hh >= c / 2 - 1; hh--) {
        line(cv, cc, cc - hh, cc + hh, cc, &marker);
        line(cv, cc + hh, cc, cc, cc + hh, &marker);
        line(cv, cc, cc + hh, cc - hh, cc, &marker);
        line(cv, cc - hh, cc, cc, cc - hh, &marker);
    }
    if (!in->mouse_inside) return;

    const int32_t r = (V * 41) / 100, k = (r * 71) / 100, D = (V * 92) / 100, U = (V * 8) / 100;
    const int32_t S1 = (V * 20) / 250, S2 = V / 10;
    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    if (in->font) {
        xirr_glyph_text_extent(in->font, "W", &w1, &h1);
        xirr_glyph_text_extent(in->font, "NW", &w2, &h2);
    }
    struct {
        int sector;
        int32_t x, y;
    } order[] = {
        {7, cc, cc - r},     {3, cc, cc + r},     {1, cc + r, cc},     {5, cc - r, cc},     {9, D, D},
        {10, D, U},          {6, cc - k, cc - k}, {8, cc + k, cc - k}, {4, cc - k, cc + k}, {2, cc + k, cc + k},
    };
    for (const auto &o : order) {
        const sector_row &row = sector_rows[o.sector];
        int32_t hw = row.big_arrow ? w2 / 2 : w1 / 2, hh = row.big_arrow ? h2 / 2 : h1 / 2;
        compass_label(cv, in->font, o.x, o.y, hw, hh, row.angle, row.big_arrow ? S2 : S1, in->hover_sector == o.sector,
                      (in->exits & row.exit_bit) != 0, row.label);
    }
}
