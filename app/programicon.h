#pragma once

#include <QIcon>

namespace qingyou {

// The program's icon, the green pomelo, in every size it is drawn in (16 to
// 256 pixels), for the title bars and the task bar. Has no pixmaps when the
// build left the icon resources out.
[[nodiscard]] QIcon ProgramIcon();

// The desktop entry's name without ".desktop": desktops match the running
// program to its menu entry (and so to its icon) by it.
inline constexpr const char* kDesktopFileName = "org.qingyou.qingyou";

}  // namespace qingyou
