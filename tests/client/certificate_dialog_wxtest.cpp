// certificate_dialog_wxtest.cpp - the certificate question: its text names host, port, why and the
// fingerprint; No is the default, and every way of leaving the dialog other than Yes answers no.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>

#include <functional>
#include <string>

#include "certificate_dialog.h"
#include "wx_env.h"

namespace {

const char *const FINGERPRINT =
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";

xirr_certificate_question question()
{
    xirr_certificate_question q;
    q.host = "game.example";
    q.port = 3102;
    q.fingerprint = FINGERPRINT;
    q.why = "it has expired";
    return q;
}

TEST(CertificateDialog, TextNamesHostPortWhyAndFingerprint)
{
    xirr_certificate_question q = question();
    xirr_fixed_string text;
    xirr_certificate_question_text(&q, &text);
    std::string t = text.c_str();
    EXPECT_NE(t.find("Server: game.example port 3102\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Why: it has expired\n"), std::string::npos) << t;
    EXPECT_NE(t.find("SHA-256 fingerprint:\n" + std::string(FINGERPRINT) + "\n"), std::string::npos) << t;
    EXPECT_EQ(t.substr(t.size() - 35), "Trust this certificate and connect?");
    // Text from outside stays text: a "%s" in the host is shown as it is.
    q.host = "%s%n.example";
    xirr_certificate_question_text(&q, &text);
    EXPECT_NE(std::string(text.c_str()).find("Server: %s%n.example port 3102"), std::string::npos);
}

// Each way out of the dialog, done from inside its modal loop, and the answer it gives.
TEST(CertificateDialog, OnlyYesTrusts)
{
    struct row {
        const char *name;
        std::function<void(xirr_certificate_dialog &)> act;
        int answer;
    };
    auto click = [](wxButton *button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    };
    const row rows[] = {
        {"Yes", [&](xirr_certificate_dialog &d) { click(d.yes_button); }, 1},
        {"No", [&](xirr_certificate_dialog &d) { click(d.no_button); }, 0},
        {"the default button (Enter)", [&](xirr_certificate_dialog &d) { click((wxButton *)d.GetDefaultItem()); }, 0},
        {"the close box", [](xirr_certificate_dialog &d) { d.Close(); }, 0},
        {"Escape", [&](xirr_certificate_dialog &d) { click((wxButton *)d.FindWindow(d.GetEscapeId())); }, 0},
    };
    xirr_certificate_question q = question();
    for (const row &r : rows) {
        xirr_certificate_dialog dialog(qtest::parent_frame(), &q);
        EXPECT_EQ(dialog.GetTitle(), XIRR_CERTIFICATE_DIALOG_TITLE) << r.name;
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.no_button) << r.name;
        bool acted = false;
        wxTheApp->CallAfter([&] {
            // No has the focus when the dialog opens, so a stray Enter or space answers no.
            EXPECT_EQ(wxWindow::FindFocus(), dialog.no_button) << r.name;
            acted = true;
            r.act(dialog);
        });
        EXPECT_EQ(dialog.ask(), r.answer) << r.name;
        EXPECT_TRUE(acted) << r.name;
    }
}

}  // namespace
