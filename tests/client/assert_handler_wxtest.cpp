// assert_handler_wxtest.cpp - a toolkit assertion in the client is a line in the debug log, never the
// toolkit's dialog (whose "Stop" ends the program, and which takes the keys typed meanwhile).
#include <gtest/gtest.h>
#include <wx/debug.h>

#include "app.h"
#include "test_env.h"

TEST(AssertHandler, AToolkitAssertionIsALineInTheDebugLog)
{
    // The harness's own handler fails the test on any assertion: put it back whatever happens here.
    const wxAssertHandler_t harness = wxSetAssertHandler(nullptr);
    wxSetAssertHandler(harness);
    xirr_install_assert_handler();
    const int value = 3;
    wxASSERT_MSG(value == 4, "the probe's \"message\" %s");  // a message from outside is no format
    wxSetAssertHandler(harness);
    const std::string log = qtest::log_text();
    EXPECT_NE(log.find("Toolkit assertion failed: \"value == 4\""), std::string::npos) << log;
    EXPECT_NE(log.find("the probe's \"message\" %s"), std::string::npos) << log;
    EXPECT_NE(log.find("assert_handler_wxtest.cpp:"), std::string::npos) << log;
}
