// automap_fuzz.cpp - the automap from foreign "map" and "walkfail" records, through the renderer state
// the panel keeps: parsing, the queue of records that wait for an animation, the slides and zooms, and
// the drawing of every grid a record gives (in play, so the map is drawn). Also the payload parser by
// itself on every record, with the values it may produce checked.
#include <string>

#include "automap_draw.h"
#include "automap_payload.h"
#include "automap_state.h"
#include "fuzz_support.h"

static int always_in_play(void *) { return 1; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    // Small cells keep the map image small; the sizes between are the same code.
    int32_t cell = in.ConsumeIntegralInRange<int32_t>(0, 9);
    xirr_automap_hooks hooks = {always_in_play, nullptr, nullptr};
    auto *state = new xirr_automap_state(cell, hooks);
    FUZZ_CHECK(state->cell_size >= XIRR_AUTOMAP_CELL_MIN && (state->cell_size & 1));

    auto *grid = new xirr_automap_grid;
    while (in.remaining_bytes() > 0) {
        int what = in.ConsumeIntegralInRange<int>(0, 7);
        int steps = in.ConsumeIntegralInRange<int>(0, 12);
        std::string record = in.ConsumeRandomLengthString(2000);
        switch (what) {
        case 0: state->walk_fail(record.c_str()); break;
        case 1: state->set_cell_size(state->cell_size + (record.size() & 1 ? 2 : -2)); break;
        case 2: state->clear(); break;
        default: state->queue_socket_data(record.data(), (int32_t)record.size()); break;
        }
        for (int i = 0; i < steps; i++) state->animation_step();
        FUZZ_CHECK(state->queued() >= 0 && state->queued() <= XIRR_AUTOMAP_QUEUE_MAX);

        xirr_automap_parse_result result;
        xirr_automap_parse(record.data(), (int32_t)record.size(), state->cell_size, grid, &result);
        for (int x = 0; x < XIRR_AUTOMAP_GRID; x++)
            for (int y = 0; y < XIRR_AUTOMAP_GRID; y++) {
                // Room values come from one byte each; passage and corner values from at most two.
                for (int v = 0; v < XIRR_AMV_WALL; v++) FUZZ_CHECK(grid->cell[x][y][v] >= -64 && grid->cell[x][y][v] <= 191);
                FUZZ_CHECK(grid->cell[x][y][XIRR_AMV_WALL] >= -64 && grid->cell[x][y][XIRR_AMV_WALL] <= (63 << 16) + 191);
            }
        FUZZ_CHECK(xirr_automap_cell(grid, -1, 5, 0) == 0 && xirr_automap_cell(grid, 5, 23, 0) == 0);
    }
    // Whatever is still waiting is shown in order, and the map is drawn from it.
    int guard = 0;
    while (state->take_next_record()) FUZZ_CHECK(++guard <= XIRR_AUTOMAP_QUEUE_MAX);
    state->redraw_map();
    delete grid;
    delete state;
    return 0;
}
