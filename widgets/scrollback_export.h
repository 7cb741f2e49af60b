// scrollback_export.h - the scrollback written as an HTML document that keeps the ANSI colours, or as
// plain text, from the runs the display's text control keeps (the text as it arrived, without the
// display's wrapping; text written straight into the control, such as the debug filler's, is left out).
//
// Both forms write every byte of every run: a long stretch in one colour is written whole, one span per
// stretch of one colour and attributes. Write errors
// are checked (and the stream flushed) so the caller learns of a failed save; the caller owns the file
// and must still check its own fclose.
#pragma once

#include <cstdio>
#include <ctime>

#include "ansi_parser.h"

// The HTML document, titled with the local time of when in ctime's layout. Colours always come from
// palette 0. 1 when every write succeeded; 0 (logged at level 2) otherwise.
int xirr_export_html(xirr_text_model *text, FILE *file, time_t when);
// The runs' text one after the other, no separators. 1 when every write succeeded; 0 (logged) otherwise.
int xirr_export_text(xirr_text_model *text, FILE *file);
// The display's scrollback as the HTML document, titled with the time when (write_html_log uses now).
int xirr_export_html_of(xirr_ansi_model &display, FILE *file, time_t when);
// The style class of a node from its colour code and attributes ("bogus", logged, for an unknown code).
const char *xirr_export_class(int32_t color_code, int32_t attributes);
