#pragma once

#include <functional>

#include "app/windows/shell.h"

namespace qingyou {

// The program from start to end: the windowing platform, the application,
// the fatal error box; the fatal error with the launcher's reason, before
// anything else, when it refused the site (QINGYOU_SITE_REFUSED set, taken
// out of the environment; a fixed text when the reason is empty or
// unreadable); the main window (or the fatal error "载入启动窗口失败" when it
// cannot be made), then the event loop until the last window has gone.
// `started`, when given, runs once the main window is open; only measuring
// tools pass one, and tools and tests pass `options` (another site). Returns
// the process's exit code.
int RunProgram(int& argc, char** argv, const std::function<void(Shell&)>& started = {},
               ShellOptions options = {});

}  // namespace qingyou
