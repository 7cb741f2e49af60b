// automap_state.cpp - the automap's records, queue, animation and map image (see automap_state.h).
//
// Index:
//   [hooks and construction]  the sound hooks, the state made and destroyed
//   [size]                    the map image and its memory, the cell size
//   [painting]                the whole map rendered, parts of a large map, the view painted
//   [records]                 a record parsed, queued and walked one at a time
//   [animation]               one step of the slide and the zoom; the next record when it ends
//   [resets]                  the grid and the whole state cleared
#include "automap_state.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "automap_draw.h"
#include "debug_log.h"
#include "random.h"
#include "slab_alloc.h"

// ---- [hooks and construction] -------------------------------------------------------------------

static xirr_automap_sound_hooks installed_sound_hooks;

void xirr_automap_set_sound_hooks(const xirr_automap_sound_hooks *hooks)
{
    installed_sound_hooks = hooks ? *hooks : xirr_automap_sound_hooks{};
}

const xirr_automap_sound_hooks *xirr_automap_get_sound_hooks() { return &installed_sound_hooks; }

namespace {

int32_t clamp_cell(int32_t n)
{
    if (n < XIRR_AUTOMAP_CELL_MIN) n = XIRR_AUTOMAP_CELL_MIN;
    if (n > XIRR_AUTOMAP_CELL_MAX) n = XIRR_AUTOMAP_CELL_MAX;
    return n | 1;
}

}  // namespace

xirr_automap_state::xirr_automap_state(int32_t stored_size, const xirr_automap_hooks &h) : hooks(h)
{
    xirr_automap_grid_clear(&grid);
    cell_size = clamp_cell(stored_size);
    resize_map();
}

xirr_automap_state::~xirr_automap_state()
{
    free_queue();
    free_map();
}

// ---- [size] -------------------------------------------------------------------------------------

namespace {

// The image of parts of a large map: one mapping of the largest size, made when the cell size grows
// that large, asked for huge pages where the system gives them, and touched at once. A first touch of
// fresh memory is a page fault, several microseconds each on a virtual machine: an image of 18 MB cost
// the record that first filled it 130 ms page by page, and still 40 ms with huge pages (the kernel
// zeroes each). Paid once with the size change instead, no record ever faults.
const size_t part_bytes = (size_t)XIRR_AUTOMAP_IMAGE_MAX_PIXELS * 4;  // a multiple of 2 MiB

uint32_t *map_part_memory()
{
    const size_t align = XIRR_SLAB_BYTES;
    void *raw = mmap(nullptr, part_bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uint8_t *start = static_cast<uint8_t *>(raw);
    uint8_t *base = (uint8_t *)(((uintptr_t)start + align - 1) & ~(uintptr_t)(align - 1));
    if (base > start) munmap(start, (size_t)(base - start));
    const size_t tail = (size_t)(start + part_bytes + align - (base + part_bytes));
    if (tail) munmap(base + part_bytes, tail);
    if (xirr_slab_huge_pages()) madvise(base, part_bytes, MADV_HUGEPAGE);
    for (size_t at = 0; at < part_bytes; at += 4096) base[at] = 0;
    return reinterpret_cast<uint32_t *>(base);
}

}  // namespace

void xirr_automap_state::free_map()
{
    if (map_parts)
        munmap(map_pixels, part_bytes);
    else
        delete[] map_pixels;
    map_pixels = nullptr;
    map_parts = 0;
    map_capacity = 0;
    map = {};
    map_x = map_y = 0;
    map_current = 0;
}

void xirr_automap_state::resize_map()
{
    view_size = 18 * cell_size + 3;
    if (hooks.store_cell_size) hooks.store_cell_size(hooks.context, cell_size);
    map_size = 23 * cell_size;
    free_map();
    if (!whole_map()) {
        // Rendered in parts by the paints, into memory made ready now.
        map_pixels = map_part_memory();
        if (!map_pixels) {
            XIRR_LOG(1, "xirr_automap_renderer::resize_map() - no memory for parts of the map, not drawn.\n");
            return;
        }
        map_parts = 1;
        map_capacity = XIRR_AUTOMAP_IMAGE_MAX_PIXELS;
        return;
    }
    int32_t side = map_size + 1;
    map_pixels = new (std::nothrow) uint32_t[(size_t)side * (size_t)side];
    if (!map_pixels) {
        XIRR_LOG(1, "xirr_automap_renderer::resize_map() - no memory for a %d x %d map, not drawn.\n", side, side);
        return;
    }
    map_capacity = (int64_t)side * side;
    map = xirr_make_pixel_view((uint8_t *)map_pixels, side, side, (int64_t)side * 4, 0, 1, 2, 3);
    xirr_pv_clear(&map, &xirr_automap_black);
}

void xirr_automap_state::set_cell_size(int32_t n)
{
    cell_size = clamp_cell(n | 1);
    resize_map();
    redraw_map();
}

void xirr_automap_state::increase_cell_size()
{
    // Computed in 64 bits: a stored size near the top never overflows.
    int64_t n = (int64_t)cell_size + 2;
    cell_size = clamp_cell(n > XIRR_AUTOMAP_CELL_MAX ? XIRR_AUTOMAP_CELL_MAX : (int32_t)n);
    resize_map();
    redraw_map();
}

void xirr_automap_state::decrease_cell_size()
{
    cell_size = clamp_cell(cell_size - 2);
    resize_map();
    redraw_map();
}

// ---- [painting] ---------------------------------------------------------------------------------

void xirr_automap_state::redraw_map()
{
    animating = 0;
    render_in_play = in_play();
    if (whole_map()) {
        if (map.data) {
            xirr_automap_render_map(&map, &grid, cell_size, render_in_play);
            renders_done++;
        }
    } else {
        map_current = 0;
    }
    animating = 1;
}

int xirr_automap_state::render_part(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (!map_pixels) return 0;  // no memory (logged when the size was set)
    map = xirr_make_pixel_view((uint8_t *)map_pixels, (int32_t)(x1 - x0), (int32_t)(y1 - y0), (x1 - x0) * 4, 0, 1, 2,
                               3);
    map_x = (int32_t)x0;
    map_y = (int32_t)y0;
    xirr_automap_render_part(&map, map_x, map_y, &grid, cell_size, render_in_play);
    map_current = 1;
    renders_done++;
    return 1;
}

int xirr_automap_state::map_under(const xirr_automap_view_input *in, int64_t w, int64_t h, int64_t r[4]) const
{
    // The map sits centred in the view, shifted by the slide: view pixel p shows map pixel p - place.
    const int64_t side = (int64_t)map_size + 1, cc = view_size / 2;
    const int64_t left = in->origin_x - (cc - map_size / 2 - scroll_x - 1);
    const int64_t top = in->origin_y - (cc - map_size / 2 - scroll_y - 1);
    r[0] = left > 0 ? left : 0;
    r[1] = top > 0 ? top : 0;
    r[2] = left + w < side ? left + w : side;
    r[3] = top + h < side ? top + h : side;
    return r[0] < r[2] && r[1] < r[3];
}

int xirr_automap_state::holds(const int64_t r[4]) const
{
    return map_current && map.data && r[0] >= map_x && r[1] >= map_y && r[2] <= (int64_t)map_x + map.width &&
           r[3] <= (int64_t)map_y + map.height;
}

int xirr_automap_state::hold(const int64_t r[4])
{
    if ((r[2] - r[0]) * (r[3] - r[1]) > XIRR_AUTOMAP_IMAGE_MAX_PIXELS) return 0;
    // The rest of the slide moves the map toward its place at rest: render that too while it fits, so a
    // slide renders once, not on every tick.
    const int64_t side = (int64_t)map_size + 1;
    int64_t x0 = r[0] - (scroll_x > 0 ? scroll_x : 0), x1 = r[2] - (scroll_x < 0 ? scroll_x : 0);
    int64_t y0 = r[1] - (scroll_y > 0 ? scroll_y : 0), y1 = r[3] - (scroll_y < 0 ? scroll_y : 0);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > side) x1 = side;
    if (y1 > side) y1 = side;
    if ((x1 - x0) * (y1 - y0) > XIRR_AUTOMAP_IMAGE_MAX_PIXELS) return render_part(r[0], r[1], r[2], r[3]);
    return render_part(x0, y0, x1, y1);
}

void xirr_automap_state::prepare_view(const xirr_automap_view_input *in, int32_t width, int32_t height)
{
    if (!in || whole_map() || !in->in_play || in->zoom_step != 0) return;
    int64_t r[4];
    if (map_under(in, width, height, r) && !holds(r)) hold(r);
}

void xirr_automap_state::paint_view(const xirr_pixel_view *dst, xirr_automap_view_input *in)
{
    if (!dst || !dst->data || !in) return;
    in->map = nullptr;
    in->map_x = in->map_y = 0;
    if (whole_map()) {
        if (map.data) in->map = &map;
        xirr_automap_draw_view(dst, in);
        return;
    }
    // Out of play and during a zoom the view shows no map; nor does a part beside the map.
    int64_t r[4];
    if (!in->in_play || in->zoom_step != 0 || !map_under(in, dst->width, dst->height, r)) {
        xirr_automap_draw_view(dst, in);
        return;
    }
    if (!holds(r) && !hold(r)) {
        if ((r[2] - r[0]) * (r[3] - r[1]) > XIRR_AUTOMAP_IMAGE_MAX_PIXELS) {
            // More than the image may hold: bands of rows, each rendered and drawn in turn.
            const int64_t fit = XIRR_AUTOMAP_IMAGE_MAX_PIXELS / dst->width, rows = fit > 0 ? fit : 1;
            xirr_automap_view_input band = *in;
            for (int32_t y = 0; y < dst->height; y += (int32_t)rows) {
                const int32_t h = (int32_t)(dst->height - y < rows ? dst->height - y : rows);
                const xirr_pixel_view part =
                    xirr_make_pixel_view(dst->data + (int64_t)y * dst->stride, dst->width, h, dst->stride,
                                         dst->red_offset, dst->green_offset, dst->blue_offset, dst->alpha_offset);
                band.origin_y = in->origin_y + y;
                paint_view(&part, &band);
            }
            return;
        }
        xirr_automap_draw_view(dst, in);  // no memory: black
        return;
    }
    in->map = &map;
    in->map_x = map_x;
    in->map_y = map_y;
    xirr_automap_draw_view(dst, in);
}

// ---- [records] ----------------------------------------------------------------------------------

void xirr_automap_state::display_socket_data(const char *text, int32_t length)
{
    xirr_automap_parse_result r;
    xirr_automap_parse(text, length, cell_size, &grid, &r);
    zoom_mode = r.zoom_mode;
    zoom_step = r.zoom_step;
    redraw_map();
    scroll_x = r.scroll_x;
    scroll_y = r.scroll_y;
}

void xirr_automap_state::queue_socket_copy(const char *text, int32_t length)
{
    if (!text || length < 0) length = 0;
    if (queue_count >= XIRR_AUTOMAP_QUEUE_MAX) {
        delete unlink_first();
        XIRR_LOG(2, "queue_socket_data() - automap queue full, dropped the oldest of %d records.\n",
                 XIRR_AUTOMAP_QUEUE_MAX);
    }
    node *n = new (std::nothrow) node;
    if (!n) {
        XIRR_LOG(1, "queue_socket_data() - no memory, automap record dropped.\n");
        return;
    }
    if (length > XIRR_AUTOMAP_RECORD_MAX) {
        XIRR_LOG(2, "queue_socket_data() - automap too big, got len %d.\n", length);
        length = XIRR_AUTOMAP_RECORD_MAX;
    }
    if (length > 0) memcpy(n->text, text, (size_t)length);
    n->text[length] = 0;
    n->length = length;
    n->next = nullptr;
    if (queue_tail)
        queue_tail->next = n;
    else
        queue_head = n;
    queue_tail = n;
    queue_count++;
    animating = 1;
}

void xirr_automap_state::queue_socket_data(const char *text, int32_t length)
{
    if (!is_animating() && queue_count == 0) {
        display_socket_data(text, length);
        return;
    }
    queue_socket_copy(text, length);
}

xirr_automap_state::node *xirr_automap_state::unlink_first()
{
    node *n = queue_head;
    if (!n) return nullptr;
    queue_head = n->next;
    if (!queue_head) queue_tail = nullptr;
    queue_count--;
    return n;
}

int xirr_automap_state::take_next_record()
{
    node *n = unlink_first();
    if (!n) return 0;
    display_socket_data(n->text, n->length);
    delete n;
    return 1;
}

void xirr_automap_state::free_queue()
{
    while (node *n = unlink_first()) delete n;
}

int xirr_automap_state::walk_fail(const char *text)
{
    if (!text || is_animating()) return 0;
    int32_t sx, sy;
    if (!xirr_automap_walkfail_offsets(text, cell_size, &sx, &sy)) return 0;
    scroll_x = sx;
    scroll_y = sy;
    if (installed_sound_hooks.wall_bump) installed_sound_hooks.wall_bump();
    animating = 1;
    return 1;
}

// ---- [animation] --------------------------------------------------------------------------------

namespace {
int32_t toward_zero(int32_t offset, int32_t step)
{
    if (offset > 0) return offset - step < 0 ? 0 : offset - step;
    if (offset < 0) return offset + step < 1 ? offset + step : 0;
    return 0;
}
}  // namespace

int xirr_automap_state::animation_step()
{
    if (!animating) return 0;
    int32_t step = ((random_range(4) + cell_size) >> 2) + speed_bonus;
    if (step < 1) step = 1;
    scroll_x = toward_zero(scroll_x, step);
    scroll_y = toward_zero(scroll_y, step);
    if (zoom_step != 0) {
        if (zoom_mode == 2)
            zoom_step--;
        else if (zoom_mode == 1)
            zoom_step = zoom_step < 9 ? zoom_step + 1 : 0;
        // Any other mode never reaches 0 by itself: end the zoom rather than stick (records would
        // wait behind it for good).
        else
            zoom_step = 0;
    }
    if (!is_animating()) {
        if (queue_count > 0) {
            // Counted before the record leaves the queue: three records in a row make the second
            // and third slides faster.
            int32_t waiting = queue_count;
            take_next_record();
            if (waiting >= 2)
                speed_bonus++;
            else if (waiting == 1 && speed_bonus >= 2)
                speed_bonus--;
        } else {
            if (speed_bonus > 0) speed_bonus--;
            animating = 0;
        }
    }
    return 1;
}

// ---- [resets] -----------------------------------------------------------------------------------

void xirr_automap_state::clear_grid()
{
    xirr_automap_grid_clear(&grid);
    scroll_x = 0;
    zoom_step = 0;
}

void xirr_automap_state::clear()
{
    scroll_x = scroll_y = 0;
    zoom_step = 0;
    xirr_automap_grid_clear(&grid);
    free_queue();
    redraw_map();
}
