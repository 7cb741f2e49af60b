// wx_env.h - the toolkit side of the test harness (only in *_wxtest.cpp files).
#pragma once

class wxFrame;

namespace qtest {
// A hidden top-level frame that toolkit tests use as the parent of windows under test.
wxFrame *parent_frame();
}  // namespace qtest
