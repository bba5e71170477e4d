#pragma once

#include "playback/displaymode.h"

namespace qingyou {

// The program's three windows, at most one of each open at a time.
enum class WindowId { Main, Player, FloatingPlayer };

// The player window that plays songs in `mode`.
[[nodiscard]] constexpr WindowId PlayerWindowId(DisplayMode mode) noexcept {
  return mode == DisplayMode::Windowed ? WindowId::Player : WindowId::FloatingPlayer;
}

}  // namespace qingyou
