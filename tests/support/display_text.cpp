// display_text.cpp - reads an ANSI display's lines back through its text control.
#include "display_text.h"

#include "ansi_display.h"
#include "textctrl.h"

std::string qtest::display_text(xirr_ansi_display *display)
{
    std::string all;
    xirr_textctrl *text = display ? display->get_textctrl() : nullptr;
    if (!text) return all;
    xirr_fixed_string line;
    for (int32_t i = 0; i < text->line_count_created(); i++) {
        line.clear();
        if (text->line_text(i, &line)) all += line.text;
        all += "\n";
    }
    return all;
}
