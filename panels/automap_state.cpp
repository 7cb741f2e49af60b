// automap_state.cpp - the automap's records, queue, animation and map image (see automap_state.h).
#include "automap_state.h"

#include <cstring>
#include <new>

#include "automap_draw.h"
#include "debug_log.h"
#include "random.h"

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
    delete[] map_pixels;
}

// ---- size -----------------------------------------------------------------------------------------

void xirr_automap_state::resize_map()
{
    view_size = 18 * cell_size + 3;
    if (hooks.store_cell_size) hooks.store_cell_size(hooks.context, cell_size);
    map_size = 23 * cell_size;
    delete[] map_pixels;
    map = {};
    int32_t side = map_size + 1;
    map_pixels = new (std::nothrow) uint32_t[(size_t)side * (size_t)side];
    if (!map_pixels) {
        XIRR_LOG(1, "xirr_automap_renderer::resize_map() - no memory for a %d x %d map, not drawn.\n", side, side);
        return;
    }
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

// ---- records --------------------------------------------------------------------------------------

void xirr_automap_state::redraw_map()
{
    animating = 0;
    if (map.data) xirr_automap_render_map(&map, &grid, cell_size, in_play());
    animating = 1;
}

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

// ---- animation ------------------------------------------------------------------------------------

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

// ---- resets ---------------------------------------------------------------------------------------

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
