// wx_test_main.cpp - GoogleTest main for toolkit tests: starts wx without showing anything and keeps a
// hidden parent frame for the windows under test (qtest::parent_frame()).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line_edit.h"
#include "private_display.h"
#include "progress_wait.h"
#include "test_env.h"
#include "wx_env.h"

static wxFrame *g_parent;

// A toolkit assertion would open a modal dialog and hang the test; make it a test failure instead.
static void fail_on_assert(const wxString &file, int line, const wxString &func, const wxString &cond,
                           const wxString &msg)
{
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_str().data() << " in " << func.utf8_str().data() << " at "
                  << file.utf8_str().data() << ":" << line << ": " << msg.utf8_str().data();
}

// A GUI application object, so wxEntryStart initialises the toolkit's display side (without one it
// creates a console application and the first window aborts).
class qtest_app : public wxApp {
public:
    bool OnInit() override { return true; }
};
wxIMPLEMENT_APP_NO_MAIN(qtest_app);

wxFrame *qtest::parent_frame() { return g_parent; }

bool qtest::settle_paste(xirr_line_edit *edit)
{
    helper_wait wait{std::chrono::seconds(20), wait_cap, 1};
    while (edit && edit->paste_pending()) {
        if (!wait.go_on()) return false;
        wxTheApp->Yield(true);
        usleep(1000);
    }
    return true;
}

// The toolkit could not open the display. On the shared test X server this has happened about once in
// a few thousand process starts with nothing wrong in the test, so before any test has run the process
// starts itself again (same arguments, a fresh HOME) up to twice, a moment later, and then gives up.
static void start_again_or_give_up(const std::vector<std::string> &args)
{
    const char *tried = getenv("QTEST_DISPLAY_ATTEMPT");
    int attempt = tried ? atoi(tried) : 1;
    if (attempt >= 3) {
        fprintf(stderr, "wxEntryStart failed (display %s, %d attempts)\n", getenv("DISPLAY"), attempt);
        exit(2);
    }
    fprintf(stderr, "wxEntryStart failed (display %s, attempt %d): starting again\n", getenv("DISPLAY"), attempt);
    setenv("QTEST_DISPLAY_ATTEMPT", std::to_string(attempt + 1).c_str(), 1);
    qtest::discard_home();
    usleep(500 * 1000 * attempt);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    perror("execv");
    exit(2);
}

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv, argv + argc);  // before GoogleTest takes its flags out
    testing::InitGoogleTest(&argc, argv);
    qtest::setup_process(argv[0]);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "toolkit tests need a display: run them under xvfb-run -a\n");
        return 2;
    }
    // Tests that read the screen's pixels run on an X server of their own: windows of other tests
    // running at once on the shared one would lie over theirs (tests/CMakeLists.txt names them).
    if (getenv("QTEST_OWN_DISPLAY") && !qtest::use_private_display()) {
        fprintf(stderr, "this test needs an X server of its own and Xvfb could not be started\n");
        return 2;
    }
    wxSetAssertHandler(fail_on_assert);
    if (!wxEntryStart(argc, argv)) start_again_or_give_up(args);
    unsetenv("QTEST_DISPLAY_ATTEMPT");
    wxInitAllImageHandlers();
    g_parent = new wxFrame(nullptr, wxID_ANY, "quillet tests", wxDefaultPosition, wxSize(800, 600));
    int rc = RUN_ALL_TESTS();
    g_parent->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxEntryCleanup();
    return rc;
}
