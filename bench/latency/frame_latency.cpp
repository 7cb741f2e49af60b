// frame_latency.cpp - the real client, started as the quillet program starts, with two watches on its
// event loop: when the main output display and the input line paint, and how long a key takes from
// the X server to its echo on the input line. bench/latency/run.sh points it at morvane-sim playing a
// flood (a burst of "login" records, or coloured text) and reads the one result line it prints.
//
// A helper thread sends the key "x" to the frame's X window every 250 ms through its own connection
// to the X server (XSendEvent), so the key queues behind whatever the client is busy with, as a
// typed key would. A key's echo time runs from that send to the first paint of the input line after
// the key was handled. The paint gap is the longest time between two paints of the main display
// while the server's data was coming in (from the first byte to the end of the connection).
//
// The program ends when the main display shows the flood's last line, "flood end marker" (or the
// connection ends, or --max-seconds pass), and prints:
//   latency paints=N longest_paint_gap_ms=G p99_paint_gap_ms=P ticks=T longest_tick_gap_ms=K
//           keys=N unechoed=U echo_median_ms=M echo_max_ms=X seconds=S bytes=B peak_rss_mb=R rss_growth_mb=G
// (keys counts the keys sent while the flood came in and echoed before the end, unechoed those never
// echoed; R is the process's peak resident memory over the whole run, G its resident memory at the end
// less that at the connection) and a second line with where the main
// thread's wall time went while the flood came in, in ms per second: inside the tick's handler
// (reading, framing, the text model), inside idle handlers (reading on between ticks), inside paint
// handlers, inside any other handler, the thread's CPU time, and the rest of the wall time that no CPU
// was spent on (waiting in the event loop):
//   duty tick_ms_per_s=T idle_ms_per_s=I paint_ms_per_s=P other_ms_per_s=O cpu_ms_per_s=C waiting_ms_per_s=W
// With --all-panels every panel's setting is switched on once in play, as the menu items do.
// With --automap-size N the map is set to cell size N on the first tick in play (after the character's
// own settings were applied), as the player's size keys would (with --automap-floating also moved into
// its own frame, as the docked-map toggle does), and a third line gives the gaps between paints of the
// map panel while the flood came in:
//   map paints=N longest_paint_gap_ms=G p99_paint_gap_ms=P
// With --open-page-ms N the main web page is opened every N ms while the flood comes in, as the Online
// Info menu item opens it (through QUILLET_URL_OPENER).
// Two phases can follow the flood, once its last line is shown (the flood's figures are then those of
// the time before):
//   --resize-count N --resize-sizes WxH,WxH   the helper thread resizes the frame's X window N times,
//       alternating between the two sizes (from the second: the frame starts at the first) as a window
//       manager would (XResizeWindow from its own connection), and types a key right after each
//       resize, 600 ms apart;
//       With --resizes-from-outside the resizes are another program's (bench/latency/visible_gap, which
//       reads what the window shows meanwhile): the helper thread watches the frame's X window and counts
//       each change of its size as a resize, typing a key right after it; the file named by the
//       environment's LATENCY_PHASE_FILE is made when the phase starts, to tell that program to begin;
//   --linger-ms N   the phase ends N ms (default 1000) after its last step, the client going on as
//       before meanwhile: a reader outside that watches for up to its own period after the last resize
//       must not see the client stop (it counted the rest of its period as text standing still);
//   --open-popups N   the popup windows 1..N are opened one every 300 ms (as Control and a digit opens
//       one), keys typed every 250 ms as during the flood; with --resize-popup WxH[,WxH...] the X
//       window of the first one opened is then resized to each size in turn, 500 ms apart, from the
//       helper thread's own connection (as a window manager or a player's drag would; under one,
//       through it).
// and a phase line gives, for the phase: the keys typed and the longest and median time to their echo,
// the longest single event handler (how long the window stood still), the longest time from a resize
// to the end of the main display's first paint at the new size, and the resident memory:
//   phase kind=K steps=N keys=N unechoed=U echo_median_ms=M echo_max_ms=X longest_handler_ms=H
//         resize_to_paint_max_ms=P (first F, later L) cpu_ms=C rss_mb=R rss_growth_mb=G
//         rss_phase_start_mb=S rss_steps_done_mb=D peak_rss_mb=K anon_phase_start_mb=A anon_steps_done_mb=E
//         pixels_phase_start_mb=X pixels_steps_done_mb=Y
// (F is the first resize's, to a size the frame never had; L the longest of the others)
// (C is the main thread's CPU time over the phase: what the phase cost the client, whatever the load)
// (G is the resident memory at the end less that at the connection, so it counts the flood's records,
// a popup's windows included; S is the resident memory when the phase began, D when its last step was
// done, K the process's peak over the whole run; the anon figures are S and D counting anonymous memory
// only, without the shared memory the toolkit passes images to the X server in, which varies from run
// to run by tens of MB; X and Y the bytes of pixel buffers every window and the frame's background hold.)
// It is a measuring tool, never a test: the figures depend on the machine and its load.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <sys/select.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app.h"
#include "bitmap.h"
#include "embedded_window.h"
#include "input_window.h"
#include "main_frame.h"
#include "menu_bar.h"
#include "main_window.h"
#include "qconfig.h"
#include "text_model.h"
#include "threads.h"

namespace {

int64_t now_us() { return xirr_gettimeofday_useconds(); }

// Keys sent by the helper thread: send times in order, read by the main thread.
std::mutex key_mutex;
std::vector<int64_t> key_sent_us;

struct watch {
    std::vector<int64_t> main_paints;  // paint times of the main display (and its children)
    std::vector<int64_t> map_paints;   // paint times of the map panel (and its renderer)
    std::vector<int64_t> ticks;        // times of the frame's tick
    std::vector<double> echo_ms;       // one per echoed key
    std::vector<int64_t> echo_sent;    // the send time of each echoed key
    size_t keys_handled = 0;           // keys that reached the input line
    size_t keys_echoed = 0;
    int64_t end_us = 0;                // the connection ended
    bool connected_seen = false;
    int64_t connected_us = 0;
    // The flood: the first and the last tick whose reading found more than a TLS alert's worth of new
    // bytes on the connection.
    uint64_t bytes_seen = 0;
    int64_t data_from_us = 0, data_to_us = 0;
    // Outermost handler calls: kind (0 tick, 1 paint, 2 other, 3 idle), start and end.
    struct span {
        int kind;
        int64_t from, to;
        int type;     // the event's type
        wxWindow *window;  // the window a paint or size event was for, else null
    };
    std::vector<span> spans;
    int depth = 0;
    int64_t cpu_from_us = 0, cpu_to_us = 0;  // the main thread's CPU time at data_from_us / data_to_us
    double rss_connected_mb = 0;           // resident memory when the connection stood
    // The phase after the flood (--resize-count, --open-popups): when it began and ended, the frame's
    // client size at each main display paint, and each resize: when asked and to what X window size.
    int64_t phase_from_us = 0, phase_to_us = 0;
    std::vector<std::pair<int64_t, wxSize>> sized_paints;
    std::vector<std::pair<int64_t, wxSize>> resizes;
};
watch w;

bool inside(wxWindow *win, wxWindow *root)
{
    for (; win; win = win->GetParent())
        if (win == root) return true;
    return false;
}

int64_t thread_cpu_us()
{
    struct rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return (int64_t)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// The process's resident memory now, in MB of 2^20 bytes.
double rss_now_mb()
{
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long pages = 0, resident = 0;
    int n = fscanf(f, "%ld %ld", &pages, &resident);
    fclose(f);
    return n == 2 ? (double)resident * (double)sysconf(_SC_PAGESIZE) / 1048576.0 : -1;
}

// The process's resident anonymous memory now (its heap and private maps: the pixels of our bitmaps
// among them, not the shared memory the toolkit uploads images through), in MB of 2^20 bytes.
double anon_now_mb()
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double mb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "RssAnon:", 8) == 0) mb = atof(line + 8) / 1024.0;
    fclose(f);
    return mb;
}

// Bytes of pixel buffers the self-drawing windows under `window` hold now (xirr_bitmap::screen_bytes).
int64_t window_pixel_bytes(wxWindow *window)
{
    int64_t bytes = 0;
    if (xirr_embedded_window *e = dynamic_cast<xirr_embedded_window *>(window))
        if (e->bitmap) bytes += e->bitmap->screen_bytes();
    for (wxWindow *child : window->GetChildren()) bytes += window_pixel_bytes(child);
    return bytes;
}

// The bytes the frame's background pattern holds: in tiles (this tree), or in one bitmap (an earlier
// tree this tool is built with for comparison, bench/latency/resize_compare.sh): whichever the frame has.
template <typename F> auto background_bytes(F *frame, int) -> decltype(frame->background_tiles->bytes())
{
    return frame->background_tiles ? frame->background_tiles->bytes() : 0;
}
template <typename F> int64_t background_bytes(F *frame, long)
{
    return frame->background_bitmap ? frame->background_bitmap->screen_bytes() : 0;
}

// The pixel buffers of every window of the client and the frame's background, in MB of 2^20 bytes.
double pixels_now_mb(xirr_mw *frame)
{
    int64_t bytes = 0;
    for (wxWindow *top : wxTopLevelWindows) bytes += window_pixel_bytes(top);
    if (frame) bytes += background_bytes(frame, 0);
    if (frame && frame->background_paint_bitmap) bytes += frame->background_paint_bitmap->screen_bytes();
    return (double)bytes / 1048576.0;
}

// The process's peak resident memory so far, in MB of 2^20 bytes.
double peak_rss_mb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_maxrss / 1024.0;
}

double gap_percentile(std::vector<int64_t> times, int64_t from, int64_t to, double q, double *longest)
{
    std::vector<double> gaps;
    int64_t last = from;
    for (int64_t t : times) {
        if (t < from || t > to) continue;
        gaps.push_back((double)(t - last) / 1000.0);
        last = t;
    }
    gaps.push_back((double)(to - last) / 1000.0);
    std::sort(gaps.begin(), gaps.end());
    *longest = gaps.back();
    return gaps[(size_t)((double)(gaps.size() - 1) * q)];
}

class latency_app : public xirr_gui_app {
public:
    bool OnInit() override
    {
        for (int i = 1; i + 1 < argc; i++)
            if (wxString(argv[i]) == "--max-seconds") max_seconds = atoi(wxString(argv[i + 1]).utf8_str());
        for (int i = 1; i < argc; i++) {
            if (wxString(argv[i]) == "--flood-at-once") quiet_us = 0;
            if (wxString(argv[i]) == "--automap-floating") automap_floating = true;
            if (wxString(argv[i]) == "--all-panels") all_panels = true;
            if (wxString(argv[i]) == "--resizes-from-outside") resizes_from_outside = true;
        }
        for (int i = 1; i + 1 < argc; i++) {
            if (wxString(argv[i]) == "--automap-size") automap_size = atoi(wxString(argv[i + 1]).utf8_str());
            if (wxString(argv[i]) == "--open-page-ms") open_page_us = 1000LL * atoi(wxString(argv[i + 1]).utf8_str());
            if (wxString(argv[i]) == "--resize-count") resize_count = atoi(wxString(argv[i + 1]).utf8_str());
            if (wxString(argv[i]) == "--linger-ms") linger_us = 1000LL * atoi(wxString(argv[i + 1]).utf8_str());
            if (wxString(argv[i]) == "--open-popups") open_popups = atoi(wxString(argv[i + 1]).utf8_str());
            if (wxString(argv[i]) == "--resize-popup") {
                const wxString list(argv[i + 1]);
                for (const wxString &item : wxSplit(list, ',')) {
                    int a = 0, b = 0;
                    if (sscanf(item.utf8_str(), "%dx%d", &a, &b) == 2) popup_sizes.push_back(wxSize(a, b));
                }
            }
            if (wxString(argv[i]) == "--resize-sizes") {
                int a = 0, b = 0, c = 0, d = 0;
                if (sscanf(wxString(argv[i + 1]).utf8_str(), "%dx%d,%dx%d", &a, &b, &c, &d) == 4) {
                    resize_sizes[0] = wxSize(a, b);
                    resize_sizes[1] = wxSize(c, d);
                }
            }
        }
        argc = 1;  // the client's own command line stays empty
        if (!xirr_gui_app::OnInit()) return false;
        frame = main_frame;
        started = now_us();
        keys = std::thread([this] { send_keys(); });
        return true;
    }

    // Times every outermost handler call by the kind of its event.
    void HandleEvent(wxEvtHandler *handler, wxEventFunction func, wxEvent &event) const override
    {
        if (w.depth++ > 0) {
            xirr_gui_app::HandleEvent(handler, func, event);
            w.depth--;
            return;
        }
        wxEventType type = event.GetEventType();
        int kind = type == wxEVT_TIMER && event.GetId() == MW_TICK_TIMER_ID ? 0
                   : type == wxEVT_PAINT                                  ? 1
                   : type == wxEVT_IDLE                                   ? 3
                                                                          : 2;
        int64_t from = now_us();
        wxWindow *win = type == wxEVT_PAINT || type == wxEVT_SIZE ? wxDynamicCast(event.GetEventObject(), wxWindow) : nullptr;
        xirr_gui_app::HandleEvent(handler, func, event);
        const int64_t to = now_us();
        w.spans.push_back({kind, from, to, (int)type, win});
        // A paint of the main display in the phase counts when its drawing is done (the first paint at a
        // new size is the one that faults in and draws the new size's pixels).
        if (type == wxEVT_PAINT && w.phase_from_us && frame && inside(win, (wxWindow *)frame->main_window))
            w.sized_paints.push_back({to, frame->GetClientSize()});
        w.depth--;
    }

    int FilterEvent(wxEvent &event) override
    {
        if (!frame) return -1;
        wxEventType type = event.GetEventType();
        int64_t t = now_us();
        if (type == wxEVT_PAINT) {
            wxWindow *win = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (inside(win, (wxWindow *)frame->main_window)) {
                w.main_paints.push_back(t);
            }
            if (map_window && inside(win, map_window)) w.map_paints.push_back(t);
            if (inside(win, (wxWindow *)frame->input_window) && w.keys_echoed < w.keys_handled) {
                std::lock_guard<std::mutex> lock(key_mutex);
                while (w.keys_echoed < w.keys_handled && w.keys_echoed < key_sent_us.size()) {
                    w.echo_sent.push_back(key_sent_us[w.keys_echoed]);
                    w.echo_ms.push_back((double)(t - key_sent_us[w.keys_echoed++]) / 1000.0);
                }
            }
        } else if (type == wxEVT_CHAR || type == wxEVT_KEY_DOWN) {
            wxWindow *win = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (type == wxEVT_KEY_DOWN && inside(win, (wxWindow *)frame->input_window)) w.keys_handled++;
            if (getenv("LATENCY_DEBUG")) fprintf(stderr, "key event %d in %s\n", (int)type, win ? (const char *)wxString(win->GetClassInfo()->GetClassName()).utf8_str() : "?");
        } else if (type == wxEVT_TIMER) {
            w.ticks.push_back(t);
            on_tick(t);
        }
        return -1;
    }

private:
    void on_tick(int64_t t)
    {
        int connected = frame->connection.was_connected;
        if (connected && !w.connected_seen) {
            w.connected_seen = true;
            w.connected_us = t;
            w.rss_connected_mb = rss_now_mb();
            frame->input_window->SetFocus();
        }
        if (all_panels && frame->login_state == XIRR_LOGIN_PLAYING) {
            // Every panel's setting on, as the player's menu items set them (each lays the frame out).
            static xirr_char_config_setting const on[] = {
                &char_config::status_bar,        &char_config::sky_bar,          &char_config::exp_display,
                &char_config::hpbar_enable,      &char_config::enemy_hpbar_enable, &char_config::popup_display,
                &char_config::hint_button_enable, &char_config::direction_button_enable,
                &char_config::fkey_button_display, &char_config::channel_window_enable, &char_config::automap_display};
            for (xirr_char_config_setting s : on) QConfig::get()->set_setting(s, 1);
            all_panels = false;
        }
        if (automap_size > 0 && frame->login_state == XIRR_LOGIN_PLAYING) {
            frame->set_automap_size(automap_size);
            if (automap_floating && QConfig::get()->get_automap_docked()) frame->toggle_docked_map();
            map_window = dynamic_cast<wxWindow *>(frame->automap);
            automap_size = 0;
        }
        SSL *ssl = frame->connection.socket.ssl;
        if (connected && ssl && SSL_get_rbio(ssl)) {
            uint64_t n = BIO_number_read(SSL_get_rbio(ssl));
            if (getenv("LATENCY_DEBUG") && n != w.bytes_seen) fprintf(stderr, "tick %lld bytes %llu\n", (long long)t, (unsigned long long)n);
            // The scripted floods wait 2 s: what comes in the first second (session tickets) is not the
            // flood, nor is a rise smaller than a data record (the TLS close alert). A flood that starts
            // at once (--flood-at-once) is counted from its first bytes.
            // Text that comes during the phase (the resize case's trickle) is the phase's, not the flood's.
            if (t - w.connected_us > quiet_us && n > w.bytes_seen + 40 && !w.phase_from_us) {
                if (!w.data_from_us) {
                    w.data_from_us = t;
                    w.cpu_from_us = thread_cpu_us();
                }
                w.data_to_us = t;
                w.cpu_to_us = thread_cpu_us();
            }
            if (n > w.bytes_seen) w.bytes_seen = n;
        }
        // The main web page, as the menu item opens it, every open_page_us while the flood comes in.
        if (open_page_us > 0 && w.data_from_us && t - last_page_us >= open_page_us) {
            last_page_us = t;
            xirr_run_menu_command(frame, 79);  // Online Info > Morvane Web Site
        }
        // Once the phase has begun, text may go on coming (a trickle): the marker has scrolled on.
        bool ended = w.connected_seen && (!connected || w.phase_from_us || marker_shown());
        if (ended && connected && (resize_count > 0 || open_popups > 0) && !phase_done(t)) ended = false;
        bool timed_out = max_seconds > 0 && t - started > (int64_t)max_seconds * 1000000;
        if ((ended || timed_out) && !w.end_us) {
            if (getenv("LATENCY_DEBUG")) fprintf(stderr, "end: ended %d timed out %d\n", (int)ended, (int)timed_out);
            w.end_us = t;
            stop = true;
            if (keys.joinable()) keys.join();
            report();
            _exit(0);  // what the frame's own exit ends with; nothing is saved in a measuring run
        }
    }

    // The phase after the flood: starts at the first tick that finds the flood's last line shown; 1 once
    // it is over (every resize made, every popup opened, and a second more for the last echo).
    bool phase_done(int64_t t)
    {
        if (!w.phase_from_us) {
            w.phase_from_us = t;
            phase_cpu_from_us = thread_cpu_us();
            phase_client_size = frame->GetClientSize();
            rss_phase_start_mb = rss_now_mb();
            anon_phase_start_mb = anon_now_mb();
            pixels_phase_start_mb = pixels_now_mb(frame);
            phase_started = true;  // the key thread takes up the resizes
            last_popup_us = t;
            const char *phase_file = getenv("LATENCY_PHASE_FILE");
            if (phase_file && phase_file[0]) {
                FILE *f = fopen(phase_file, "w");
                if (f) fclose(f);
            }
        }
        if (open_popups > 0 && popups_opened < open_popups && t - last_popup_us >= 300000) {
            last_popup_us = t;
            popups_opened++;
            if (frame->popup_manager) frame->popup_manager->toggle_window(popups_opened);
        }
        if (open_popups > 0 && popups_opened >= open_popups && t - last_popup_us >= 300000) popups_all_open = true;
        bool steps_done = resizes_made.load() >= resize_count && popups_opened >= open_popups &&
                          popup_resizes_made.load() >= (int)popup_sizes.size();
        if (steps_done && !rss_before_end_mb) {
            rss_before_end_mb = rss_now_mb();
            anon_before_end_mb = anon_now_mb();
            pixels_before_end_mb = pixels_now_mb(frame);
        }
        if (steps_done && !phase_steps_end_us) phase_steps_end_us = t;
        if (steps_done && t - phase_steps_end_us >= linger_us) {
            w.phase_to_us = t;
            phase_cpu_to_us = thread_cpu_us();
            return true;
        }
        return false;
    }

    // The frame's X window: a child of the root named "Morvane" (there is no window manager).
    static Window find_frame(Display *d, Window under, int depth)
    {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
        for (unsigned int i = 0; i < n && !found; i++) {
            // The title in whatever encoding the toolkit chose: "Morvane" is the same bytes in each.
            XTextProperty title;
            if (XGetWMName(d, children[i], &title) && title.value) {
                const char *name = (const char *)title.value;
                if (getenv("LATENCY_DEBUG")) fprintf(stderr, "window %lx name %.*s\n", (unsigned long)children[i], (int)title.nitems, name);
                if ((title.nitems == 7 && strncmp(name, "Morvane", 7) == 0) ||
                    (title.nitems > 16 && strncmp(name, "Morvane - Player", 16) == 0))
                    found = children[i];
                XFree(title.value);
            }
            if (!found && depth > 0) found = find_frame(d, children[i], depth - 1);
        }
        if (children) XFree(children);
        return found;
    }

    // A shown window whose title starts with `prefix`, at most `depth` levels below `under`, or 0.
    static Window find_shown_titled(Display *d, Window under, const char *prefix, int depth)
    {
        Window root, parent, *children = nullptr, found = 0;
        unsigned int n = 0;
        if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
        for (unsigned int i = 0; i < n && !found; i++) {
            char *name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                XWindowAttributes a;
                if (strncmp(name, prefix, strlen(prefix)) == 0 && XGetWindowAttributes(d, children[i], &a) &&
                    a.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
            if (!found && depth > 0) found = find_shown_titled(d, children[i], prefix, depth - 1);
        }
        if (children) XFree(children);
        return found;
    }

    // The flood's last line, "flood end marker", is on the main display (the sim then waits: a close
    // with bytes still unread would reset the connection and lose the rest).
    bool marker_shown()
    {
        xirr_text_model *text = frame->main_window ? frame->main_window->text : nullptr;
        if (!text) return false;
        xirr_fixed_string line;
        // The last few dozen lines: text that follows the marker at once (a trickle) may have moved it up
        // a few lines by the next tick.
        for (int32_t i = text->current_line; i >= 0 && i >= text->current_line - 40; i--)
            if (text->line_text(i, &line) && strstr(line.text, "flood end marker")) return true;
        return false;
    }

    // Waits up to `us` for the frame's X window to change size (its structure events on the helper's
    // own connection); 1 when it did, with the new size.
    bool wait_for_resize(Display *d, int64_t us, wxSize *size)
    {
        const int64_t until = now_us() + us;
        while (!stop) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != ConfigureNotify || e.xconfigure.window != xid) continue;
                const wxSize now(e.xconfigure.width, e.xconfigure.height);
                if (now == observed_size) continue;
                observed_size = now;
                *size = now;
                return true;
            }
            const int64_t left = until - now_us();
            if (left <= 0) return false;
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(d), &fds);
            struct timeval tv = {(time_t)(left / 1000000), (suseconds_t)(left % 1000000)};
            select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
        }
        return false;
    }

    void send_keys()
    {
        Display *d = XOpenDisplay(nullptr);
        if (!d) return;
        KeyCode code = XKeysymToKeycode(d, XK_x);
        while (!stop) {
            if (popups_all_open && popup_resizes_made.load() < (int)popup_sizes.size()) {
                // The popup opened first (Control and 1 opens the newest), shown and titled as
                // bench/latency/run.sh's bigpopups case names them.
                if (!popup_xid) popup_xid = find_shown_titled(d, DefaultRootWindow(d), "Big window ", 1);
                if (getenv("LATENCY_DEBUG")) fprintf(stderr, "popup window %lx\n", (unsigned long)popup_xid);
                if (popup_xid) {
                    const wxSize size = popup_sizes[(size_t)popup_resizes_made.load()];
                    XResizeWindow(d, popup_xid, (unsigned)size.x, (unsigned)size.y);
                    XFlush(d);
                    usleep(500000);
                    popup_resizes_made++;
                    continue;
                }
            }
            const bool resizing = phase_started && resizes_made.load() < resize_count;
            if (resizing && resizes_from_outside && xid) {
                // Another program resizes: a key right after each change of size it makes. What the window
                // went through before the phase (that program giving it the first size) is not counted.
                if (!phase_x_size.x) {
                    wxSize before;
                    while (wait_for_resize(d, 0, &before)) {}
                    phase_x_size = observed_size;
                }
                wxSize size;
                if (!wait_for_resize(d, 250000, &size)) continue;
                {
                    std::lock_guard<std::mutex> lock(key_mutex);
                    w.resizes.push_back({now_us(), size});
                }
                resizes_made++;
            } else {
                usleep(resizing ? 600000 : 250000);
            }
            if (!w.connected_seen || w.end_us) continue;
            if (!xid) {
                xid = find_frame(d, DefaultRootWindow(d), 1);
                if (!xid) continue;
                XWindowAttributes a;
                if (XGetWindowAttributes(d, xid, &a)) observed_size = wxSize(a.width, a.height);
                if (!resizes_from_outside) phase_x_size = observed_size;
                XSelectInput(d, xid, StructureNotifyMask);
            }
            if (resizing && !resizes_from_outside) {
                // As a window manager resizes a frame: the X window first, the toolkit hears of it after.
                // The frame starts at the first size: the first resize is to the second.
                const wxSize size = resize_sizes[(resizes_made.load() + 1) % 2];
                {
                    std::lock_guard<std::mutex> lock(key_mutex);
                    w.resizes.push_back({now_us(), size});
                }
                XResizeWindow(d, xid, (unsigned)size.x, (unsigned)size.y);
                XFlush(d);
                resizes_made++;
            }
            if (getenv("LATENCY_DEBUG")) fprintf(stderr, "key to %lx\n", (unsigned long)xid);
            XKeyEvent k;
            memset(&k, 0, sizeof k);
            k.display = d;
            k.window = xid;
            k.root = DefaultRootWindow(d);
            k.subwindow = None;
            k.time = CurrentTime;
            k.same_screen = True;
            k.keycode = code;
            {
                std::lock_guard<std::mutex> lock(key_mutex);
                key_sent_us.push_back(now_us());
            }
            k.type = KeyPress;
            XSendEvent(d, xid, False, 0, (XEvent *)&k);
            k.type = KeyRelease;
            XSendEvent(d, xid, False, 0, (XEvent *)&k);
            XFlush(d);
        }
        XCloseDisplay(d);
    }

    void report()
    {
        if (w.phase_from_us) report_phase();
        int64_t from = w.data_from_us, to = w.data_to_us;
        if (!from || to <= from) {
            printf("latency no flood seen\n");
            fflush(stdout);
            return;
        }
        double longest_paint = 0, longest_tick = 0;
        double p99 = gap_percentile(w.main_paints, from, to, 0.99, &longest_paint);
        gap_percentile(w.ticks, from, to, 0.99, &longest_tick);
        // Keys sent while the flood came in.
        std::vector<double> e;
        for (size_t i = 0; i < w.echo_ms.size(); i++)
            if (w.echo_sent[i] >= from && w.echo_sent[i] <= to) e.push_back(w.echo_ms[i]);
        std::sort(e.begin(), e.end());
        // Keys sent while the flood came in that were never echoed before the end.
        size_t unechoed = 0;
        {
            std::lock_guard<std::mutex> lock(key_mutex);
            for (size_t i = w.keys_echoed; i < key_sent_us.size(); i++)
                if (key_sent_us[i] >= from && key_sent_us[i] <= to) unechoed++;
        }
        printf("latency paints=%zu longest_paint_gap_ms=%.1f p99_paint_gap_ms=%.1f ticks=%zu "
               "longest_tick_gap_ms=%.1f keys=%zu unechoed=%zu echo_median_ms=%.1f echo_max_ms=%.1f seconds=%.2f "
               "bytes=%llu peak_rss_mb=%.1f rss_growth_mb=%.1f\n",
               w.main_paints.size(), longest_paint, p99, w.ticks.size(), longest_tick, e.size(), unechoed,
               e.empty() ? -1.0 : e[e.size() / 2], e.empty() ? -1.0 : e.back(), (double)(to - from) / 1e6,
               (unsigned long long)w.bytes_seen, peak_rss_mb(), rss_now_mb() - w.rss_connected_mb);
        if (map_window) {
            double longest_map = 0;
            double p99_map = gap_percentile(w.map_paints, from, to, 0.99, &longest_map);
            printf("map paints=%zu longest_paint_gap_ms=%.1f p99_paint_gap_ms=%.1f\n", w.map_paints.size(), longest_map,
                   p99_map);
        }
        double in[4] = {0, 0, 0, 0};
        for (const auto &s : w.spans) {
            int64_t a = std::max(s.from, from), b = std::min(s.to, to);
            if (b > a) in[s.kind] += (double)(b - a);
        }
        double secs = (double)(to - from) / 1e6;
        double cpu = (double)(w.cpu_to_us - w.cpu_from_us);
        printf("duty tick_ms_per_s=%.0f idle_ms_per_s=%.0f paint_ms_per_s=%.0f other_ms_per_s=%.0f "
               "cpu_ms_per_s=%.0f waiting_ms_per_s=%.0f\n",
               in[0] / 1000.0 / secs, in[3] / 1000.0 / secs, in[1] / 1000.0 / secs, in[2] / 1000.0 / secs,
               cpu / 1000.0 / secs,
               ((double)(to - from) - cpu) / 1000.0 / secs);
        fflush(stdout);
    }

    void report_phase()
    {
        const int64_t from = w.phase_from_us, to = w.phase_to_us ? w.phase_to_us : w.end_us;
        std::vector<double> e;
        for (size_t i = 0; i < w.echo_ms.size(); i++)
            if (w.echo_sent[i] >= from && w.echo_sent[i] <= to) e.push_back(w.echo_ms[i]);
        std::sort(e.begin(), e.end());
        size_t unechoed = 0;
        std::vector<std::pair<int64_t, wxSize>> resizes;
        {
            std::lock_guard<std::mutex> lock(key_mutex);
            for (size_t i = w.keys_echoed; i < key_sent_us.size(); i++)
                if (key_sent_us[i] >= from && key_sent_us[i] <= to) unechoed++;
            resizes = w.resizes;
        }
        double longest_handler = 0;
        for (const auto &s : w.spans)
            if (s.to >= from && s.from <= to) longest_handler = std::max(longest_handler, (double)(s.to - s.from) / 1000.0);
        // Each resize to the first paint of the main display with the frame at the size asked for.
        double resize_to_paint = resizes.empty() ? -1 : 0, first_resize = -1, later_resizes = resizes.size() > 1 ? 0 : -1;
        if (getenv("LATENCY_DEBUG")) {
            for (const auto &r : resizes) fprintf(stderr, "resize %lld to %dx%d\n", (long long)r.first, r.second.x, r.second.y);
            for (const auto &p : w.sized_paints) fprintf(stderr, "paint %lld at %dx%d\n", (long long)p.first, p.second.x, p.second.y);
        }
        // The X window holds more than the client area (the menu bar; under a window manager the frame's
        // size counts its decorations too): a resize's client size is the X size less that difference,
        // taken before the phase's first resize.
        const wxSize around = phase_x_size.x > 0 && phase_client_size.x > 0 ? phase_x_size - phase_client_size : wxSize(0, 0);
        // LATENCY_TIMELINE: what the window's thread did in the 300 ms after each resize, handler by handler.
        if (getenv("LATENCY_TIMELINE")) {
            for (const auto &r : resizes) {
                fprintf(stderr, "resize at %lld to %dx%d\n", (long long)r.first, r.second.x, r.second.y);
                for (const auto &sp : w.spans) {
                    if (sp.to < r.first || sp.from > r.first + 300000) continue;
                    const char *kind = sp.kind == 0 ? "tick" : sp.kind == 1 ? "paint" : sp.kind == 3 ? "idle" : "other";
                    fprintf(stderr, "  +%6.1f ms %-5s %5.1f ms type %d %s\n", (double)(sp.from - r.first) / 1000.0, kind,
                            (double)(sp.to - sp.from) / 1000.0, sp.type,
                            sp.window ? (const char *)sp.window->GetName().utf8_str() : "");
                }
            }
        }
        for (const auto &r : resizes) {
            double ms = -1;
            for (const auto &p : w.sized_paints)
                if (p.first >= r.first && p.second == r.second - around) {
                    ms = (double)(p.first - r.first) / 1000.0;
                    break;
                }
            if (ms < 0) ms = (double)(to - r.first) / 1000.0;  // never painted at that size: the whole rest
            resize_to_paint = std::max(resize_to_paint, ms);
            if (first_resize < 0) first_resize = ms;
            else later_resizes = std::max(later_resizes, ms);
        }
        const double rss = rss_now_mb();
        printf("phase kind=%s steps=%d keys=%zu unechoed=%zu echo_median_ms=%.1f echo_max_ms=%.1f "
               "longest_handler_ms=%.1f resize_to_paint_max_ms=%.1f (first %.1f, later %.1f) cpu_ms=%.0f rss_mb=%.1f "
               "rss_growth_mb=%.1f rss_phase_start_mb=%.1f rss_steps_done_mb=%.1f peak_rss_mb=%.1f "
               "anon_phase_start_mb=%.1f anon_steps_done_mb=%.1f pixels_phase_start_mb=%.1f pixels_steps_done_mb=%.1f\n",
               resize_count > 0 ? "resize" : "popups", resize_count > 0 ? resizes_made.load() : popups_opened, e.size(),
               unechoed, e.empty() ? -1.0 : e[e.size() / 2], e.empty() ? -1.0 : e.back(), longest_handler,
               resize_to_paint, first_resize, later_resizes, phase_cpu_to_us > phase_cpu_from_us ? (double)(phase_cpu_to_us - phase_cpu_from_us) / 1000.0 : -1.0,
               rss, rss - w.rss_connected_mb, rss_phase_start_mb, rss_before_end_mb, peak_rss_mb(), anon_phase_start_mb,
               anon_before_end_mb, pixels_phase_start_mb, pixels_before_end_mb);
    }

    xirr_mw *frame = nullptr;
    Window xid = 0;  // the helper thread's own
    int max_seconds = 120;
    int automap_size = 0;            // --automap-size: set once in play, then 0
    bool automap_floating = false;   // --automap-floating: the map in its own frame, not docked
    bool all_panels = false;         // --all-panels: every panel's setting on once in play, then false
    wxWindow *map_window = nullptr;  // the map panel, watched once its size was set
    int64_t open_page_us = 0;        // --open-page-ms: how often a web page is opened (0 never)
    int64_t last_page_us = 0;
    int64_t quiet_us = 1000000;  // connected this long before data counts as the flood
    int resize_count = 0;            // --resize-count: resizes in the phase after the flood
    int64_t linger_us = 1000000;     // --linger-ms: how long the phase goes on after its last step
    wxSize resize_sizes[2] = {wxSize(984, 728), wxSize(1500, 960)};
    std::atomic<int> resizes_made{0};
    std::atomic<bool> phase_started{false};
    bool resizes_from_outside = false;  // --resizes-from-outside: the helper thread watches, never resizes
    wxSize observed_size;               // the helper thread's own: the frame's X window's last size
    wxSize phase_x_size;                // the frame's X window's size before the phase's first resize
    wxSize phase_client_size;           // the frame's client size when the phase started
    int open_popups = 0;             // --open-popups: popups opened in the phase after the flood
    int popups_opened = 0;
    std::vector<wxSize> popup_sizes;          // --resize-popup: the first popup's sizes in turn
    std::atomic<bool> popups_all_open{false};  // every popup opened: the helper thread takes up the sizes
    std::atomic<int> popup_resizes_made{0};
    Window popup_xid = 0;                      // the helper thread's own
    double rss_before_end_mb = 0;              // resident memory when the phase's last step was done
    double rss_phase_start_mb = 0;             // resident memory when the phase began
    double anon_phase_start_mb = 0, anon_before_end_mb = 0;  // the same, anonymous memory only
    double pixels_phase_start_mb = 0, pixels_before_end_mb = 0;  // the windows' pixel buffers (pixels_now_mb)
    int64_t last_popup_us = 0;
    int64_t phase_steps_end_us = 0;
    int64_t phase_cpu_from_us = 0, phase_cpu_to_us = 0;  // the main thread's CPU time over the phase
    int64_t started = 0;
    std::atomic<bool> stop{false};
    std::thread keys;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(latency_app);

int main(int argc, char **argv) { return wxEntry(argc, argv); }
