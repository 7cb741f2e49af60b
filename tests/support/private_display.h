// private_display.h - an X server of the test process's own: Xvfb on a free display number, with
// DISPLAY pointed at it for this process and whatever it starts, ended when the process exits.
#pragma once

namespace qtest {
// Starts Xvfb (1600 x 1200, depth 24) on a free display number (-displayfd) the first time it is
// called, waiting while it starts (progress_wait.h), and sets DISPLAY to it; later calls do nothing.
// True when this process has its own display; false when Xvfb could not be started (DISPLAY unchanged).
bool use_private_display();
}  // namespace qtest
