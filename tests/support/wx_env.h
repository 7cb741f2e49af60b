// wx_env.h - the toolkit side of the test harness (only in *_wxtest.cpp files).
#pragma once

class wxFrame;
class xirr_line_edit;

namespace qtest {
// A hidden top-level frame that toolkit tests use as the parent of windows under test.
wxFrame *parent_frame();
// Runs the toolkit's event loop until the input line's paste (if any) has ended: it ends by itself
// within a second, when the text comes or the holder did not answer. false when it goes on past a
// generous bound.
bool settle_paste(xirr_line_edit *edit);
}  // namespace qtest
