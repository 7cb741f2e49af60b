// paint_shots.cpp - screenshots of a shown ANSI display at set states, reached tick by tick the way the
// client reaches them (text, then a refresh, then the toolkit paints), so that two builds can be
// compared pixel for pixel (bench/paint_shots/run.sh does that with ImageMagick).
//
// Usage (under Xvfb, no window manager): paint_shots OUTPUT_DIR. Writes OUTPUT_DIR/NN-state.png with
// ImageMagick's import, one per state; exits 1 when the display never painted or a shot failed.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ansi_display.h"
#include "font.h"

#include "../bench_toolkit.h"

namespace {

xirr_ansi_display *display = nullptr;
wxFrame *frame = nullptr;
int serial = 0;
const char *out_dir = nullptr;
int shots = 0;

// One tick's worth of text: count lines of coloured words with a link now and then, and sometimes a
// line left open for the next tick.
void tick(int count)
{
    static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m",
                                          "\x1b[35m", "\x1b[1m\x1b[34m"};
    std::string text;
    for (int i = 0; i < count; i++, serial++) {
        text += colours[serial % 7];
        text += "Line " + std::to_string(serial) + " of the flood:";
        for (int w = 0; w < serial % 11; w++) {
            text += colours[(serial + w) % 7];
            text += " word" + std::to_string(w);
        }
        if (serial % 5 == 0) text += " see http://example.test/page" + std::to_string(serial);
        text += serial % 9 == 4 ? " (continued) " : "\r\n";
    }
    display->process_ansi_text(text.data(), (int32_t)text.size());
    display->refresh_display();
    frame->Update();
}

int settle_and_shoot(const char *name)
{
    for (int i = 0; i < 5; i++) {
        wxTheApp->Yield(true);
        frame->Update();
    }
    wxMilliSleep(100);
    wxTheApp->Yield(true);
    const wxRect r = display->GetScreenRect();
    // The screen grabber runs without a shell: the folder and the name are arguments, never command text.
    char crop[64], path[1024];
    snprintf(crop, sizeof crop, "%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    snprintf(path, sizeof path, "%s/%02d-%s.png", out_dir, ++shots, name);
    char *const args[] = {(char *)"import", (char *)"-window", (char *)"root", (char *)"-crop", crop,
                          (char *)"+repage", path, nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "import", nullptr, nullptr, args, environ) != 0 || waitpid(child, &status, 0) != child ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "paint_shots: import failed for %s\n", name);
        return 0;
    }
    return 1;
}

// A drag of the left button across the text view, in the text control's own coordinates.
void select_drag(int x0, int y0, int x1, int y1)
{
    xirr_textctrl *t = display->get_textctrl();
    xirr_text_mouse m = {};
    m.x = x0;
    m.y = y0;
    m.left_is_down = 1;
    m.left_pressed = 1;
    t->xirr_text_model::process_mouse(m);
    m.left_pressed = 0;
    m.moving = 1;
    m.x = x1;
    m.y = y1;
    t->xirr_text_model::process_mouse(m);
    m.moving = 0;
    m.left_is_down = 0;
    m.left_released = 1;
    t->xirr_text_model::process_mouse(m);
    frame->Update();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: paint_shots OUTPUT_DIR\n");
        return 2;
    }
    out_dir = argv[1];
    if (!xirr_bench_toolkit_ready("paint_shots", true)) return 1;
    frame = new wxFrame(nullptr, wxID_ANY, "paint_shots", wxPoint(0, 0), wxSize(1000, 760));
    display = new xirr_ansi_display(frame, wxID_ANY, "output");
    display->set_position_and_size(10, 10, 900, 640);
    frame->Show();
    int ok = 0;
    for (int i = 0; i < 300 && !ok; i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
        ok = display->get_textctrl()->IsShownOnScreen();
    }
    if (!ok) {
        fprintf(stderr, "paint_shots: the display was never shown\n");
        return 1;
    }
    int good = 1;
    // A flood in ticks of uneven size, some of more than a screenful.
    for (int t = 0; t < 300; t++) tick(1 + (t * 7) % 23 + (t % 50 == 0 ? 60 : 0));
    good &= settle_and_shoot("flood");
    display->lock_scroll();
    display->scroll_by(-37);
    frame->Update();
    good &= settle_and_shoot("scrolled-back");
    for (int t = 0; t < 20; t++) tick(3);
    good &= settle_and_shoot("scrolled-back-lines-arriving");
    display->unlock_scroll();
    for (int t = 0; t < 20; t++) tick(1 + t % 4);
    good &= settle_and_shoot("following-again");
    select_drag(40, 200, 300, 420);
    good &= settle_and_shoot("selection");
    for (int t = 0; t < 15; t++) tick(1 + t % 3);
    good &= settle_and_shoot("selection-lines-arriving");
    display->set_size(700, 500);
    for (int t = 0; t < 10; t++) tick(2);
    good &= settle_and_shoot("resized");
    display->set_font(label_font ? label_font : main_font);
    for (int t = 0; t < 10; t++) tick(2);
    good &= settle_and_shoot("font-changed");
    frame->Destroy();
    for (int i = 0; i < 10; i++) wxTheApp->Yield(true);
    return good ? 0 : 1;
}
