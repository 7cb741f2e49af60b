// wx_test_main.cpp - GoogleTest main for toolkit tests: starts wx without showing anything and keeps a
// hidden parent frame for the windows under test (qtest::parent_frame()).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstring>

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

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    qtest::setup_process(argv[0]);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "toolkit tests need a display: run them under xvfb-run -a\n");
        return 2;
    }
    wxSetAssertHandler(fail_on_assert);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "wxEntryStart failed\n");
        return 2;
    }
    wxInitAllImageHandlers();
    g_parent = new wxFrame(nullptr, wxID_ANY, "quillet tests", wxDefaultPosition, wxSize(800, 600));
    int rc = RUN_ALL_TESTS();
    g_parent->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxEntryCleanup();
    return rc;
}
