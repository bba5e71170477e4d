#pragma once

#include <QIcon>
#include <array>
#include <span>

namespace qingyou {

// Every size the pomelo is drawn in, in pixels.
inline constexpr std::array<int, 6> kProgramIconSizes{16, 32, 48, 64, 128, 256};

// The sizes the program's windows carry it in: what title bars, task bars and
// window switchers draw. Under X11 each size a window's icon has is decoded
// and sent to the X server before the window first shows, so the large ones
// would only slow the start; desktops take those from the icon theme the
// package installs, matched through kDesktopFileName.
inline constexpr std::array<int, 3> kWindowIconSizes{16, 32, 48};

// The program's icon, the green pomelo, with the drawing of each of `sizes`
// (all of kProgramIconSizes unless told). Has no pixmaps when the build left
// the icon resources out.
[[nodiscard]] QIcon ProgramIcon(std::span<const int> sizes = kProgramIconSizes);

// Gives every window of the program, open or later, the pomelo in
// kWindowIconSizes. Needs the QApplication.
void SetProgramWindowIcon();

// The desktop entry's name without ".desktop": desktops match the running
// program to its menu entry (and so to its icon) by it.
inline constexpr const char* kDesktopFileName = "org.qingyou.qingyou";

}  // namespace qingyou
