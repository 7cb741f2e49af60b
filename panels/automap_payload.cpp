// automap_payload.cpp - parsing of the "map" and "walkfail" payloads into the automap grid.
//
// A "map" record is a scroll letter, then five sections of lines (runs of line feeds separate lines):
//   1   12 lines of 11 bytes   passages between rows      (odd x, even y)   value 4 = byte - 64
//   2   11 lines of 12 bytes   passages between columns   (even x, odd y)   value 4 = byte - 64
//   2a  12 lines of 12 bytes   corners, low diagonal      (even x, even y)  value 4 = byte & 63
//   2b  12 lines of 12 bytes   corners, high diagonal                       value 4 += (byte & 63) << 16
//   3   11 lines of 11 groups of 4 bytes, rooms           (odd x, odd y)    values 0..3 = byte - 64
// and perhaps one mode byte. Bytes are read unsigned, so a byte below 64 gives a negative value; the
// drawing reads every value through the bounds-checked accessor and checks terrain types as signed.
#include "automap_payload.h"

#include <cstring>

#include "debug_log.h"
#include "words.h"

int32_t xirr_automap_cell(const xirr_automap_grid *grid, int x, int y, int v)
{
    if (!grid || x < 0 || y < 0 || x >= XIRR_AUTOMAP_GRID || y >= XIRR_AUTOMAP_GRID || v < 0 ||
        v >= XIRR_AUTOMAP_VALUES)
        return 0;
    return grid->cell[x][y][v];
}

int xirr_automap_room_drawn(const xirr_automap_grid *grid, int x, int y)
{
    return (x & 1) && (y & 1) && xirr_automap_cell(grid, x, y, XIRR_AMV_SEED) != 0;
}

void xirr_automap_grid_clear(xirr_automap_grid *grid)
{
    if (grid) memset(grid, 0, sizeof *grid);
}

void xirr_automap_scroll_offsets(int letter, int32_t c, int32_t *scroll_x, int32_t *scroll_y)
{
    static const struct {
        int letter;
        int dx, dy;  // in rooms (two cells)
    } moves[] = {
        {'A', 0, 1}, {'B', -1, 0}, {'C', 0, -1}, {'D', 1, 0}, {'E', -1, 1}, {'F', -1, -1}, {'G', 1, -1}, {'H', 1, 1},
    };
    int32_t sx = 0, sy = 0;
    for (const auto &m : moves)
        if (m.letter == letter) {
            sx = m.dx * 2 * c;
            sy = m.dy * 2 * c;
        }
    if (scroll_x) *scroll_x = sx;
    if (scroll_y) *scroll_y = sy;
}

int xirr_automap_walkfail_offsets(const char *text, int32_t c, int32_t *scroll_x, int32_t *scroll_y)
{
    int32_t n = 0;
    if (!text || !is_number(text, &n) || n < 0 || n > 7) return 0;
    int32_t dx, dy;
    xirr_automap_scroll_offsets('A' + n, c, &dx, &dy);
    // One cell instead of a room step, two thirds of it, toward the wall (C++ division truncates to 0).
    dx /= 2;
    dy /= 2;
    if (scroll_x) *scroll_x = (-dx * 2) / 3;
    if (scroll_y) *scroll_y = (-dy * 2) / 3;
    return 1;
}

namespace {

// A cursor over the record: bytes are read by position against the length, never by a terminator.
struct reader {
    const unsigned char *p;
    int32_t pos, len;
    bool at_end() const { return pos >= len; }
    int peek() const { return p[pos]; }
    void skip_line_feeds()
    {
        while (pos < len && p[pos] == '\n') pos++;
    }
    void skip_rest_of_line()
    {
        while (pos < len && p[pos] != '\n') pos++;
    }
};

enum section_kind { SEC_ROWS, SEC_COLUMNS, SEC_CORNERS_LOW, SEC_CORNERS_HIGH, SEC_ROOMS };

struct section {
    section_kind kind;
    const char *name;
    int lines, per_line, first_y, first_x;
};

const section sections[] = {
    {SEC_ROWS, "1", 12, 11, 0, 1},
    {SEC_COLUMNS, "2", 11, 12, 1, 0},
    {SEC_CORNERS_LOW, "2a", 12, 12, 0, 0},
    {SEC_CORNERS_HIGH, "2b", 12, 12, 0, 0},
    {SEC_ROOMS, "3", 11, 11, 1, 1},
};

void log_bogus(const section &s, int code)
{
    XIRR_LOG(2, "Error in xirr_automap_renderer::display_socket_data() - bogus char '%d' found in section %s.\n", code,
             s.name);
}

// Stores one byte of a one-byte-per-cell section.
void store(xirr_automap_grid *g, const section &s, int x, int y, int byte)
{
    int32_t *v = &g->cell[x][y][XIRR_AMV_WALL];
    switch (s.kind) {
    case SEC_ROWS:
    case SEC_COLUMNS: *v = byte - 64; break;
    case SEC_CORNERS_LOW: *v = byte & 63; break;
    case SEC_CORNERS_HIGH: *v += (byte & 63) << 16; break;
    default: break;
    }
}

// Reads one line of a section. Returns false when the record ended before the line did (parsing stops).
bool read_line(reader &r, xirr_automap_grid *g, const section &s, int y)
{
    r.skip_line_feeds();
    if (r.at_end()) {
        log_bogus(s, 0);
        return false;
    }
    int taken = 0;
    while (!r.at_end() && r.peek() != '\n' && taken < s.per_line) {
        int x = s.first_x + 2 * taken;
        if (s.kind == SEC_ROOMS) {
            if (r.len - r.pos < 4) {  // the record ends inside the group: not stored
                r.pos = r.len;
                break;
            }
            bool complete = true;
            for (int i = 0; i < 4; i++)
                if (r.p[r.pos + i] == '\n') complete = false;
            if (!complete) {  // the line ends inside the group: not stored
                r.skip_rest_of_line();
                return true;
            }
            for (int i = 0; i < 4; i++) g->cell[x][y][i] = (int32_t)r.p[r.pos + i] - 64;
            r.pos += 4;
        } else {
            store(g, s, x, y, r.peek());
            r.pos++;
        }
        taken++;
    }
    if (r.at_end()) {
        log_bogus(s, 0);
        return false;
    }
    if (r.peek() != '\n') {
        log_bogus(s, r.peek());
        r.skip_rest_of_line();
    }
    return true;
}

}  // namespace

void xirr_automap_parse(const char *text, int32_t length, int32_t cell_size, xirr_automap_grid *grid,
                        xirr_automap_parse_result *out)
{
    xirr_automap_parse_result result = {};
    xirr_automap_grid_clear(grid);
    if (!text || length < 0) length = 0;
    reader r = {(const unsigned char *)text, 1, length};
    int letter = length > 0 ? r.p[0] : 0;

    bool complete = grid != nullptr && length > 0;
    for (const section &s : sections) {
        for (int i = 0; complete && i < s.lines; i++) complete = read_line(r, grid, s, s.first_y + 2 * i);
        if (!complete) break;
    }
    if (complete) {
        r.skip_line_feeds();
        if (!r.at_end()) {
            int mode = r.peek();
            result.has_mode = 1;
            result.zoom_mode = mode - 64;
            result.zoom_step = mode == 'A' ? 1 : mode == 'B' ? 9 : 0;
        }
    } else if (length <= 0 && grid) {
        log_bogus(sections[0], 0);
    }
    xirr_automap_scroll_offsets(letter, cell_size, &result.scroll_x, &result.scroll_y);
    if (out) *out = result;
}
