#pragma once

namespace qingyou {

// Where a double-clicked song plays: in the player window, or in the small
// floating one. The program holds its one value (Windowed at every
// start, never stored) and hands it to whoever needs it.
enum class DisplayMode { Windowed, Floating };

// The mode a press on the mode link switches to.
[[nodiscard]] constexpr DisplayMode OtherMode(DisplayMode mode) noexcept {
  return mode == DisplayMode::Windowed ? DisplayMode::Floating : DisplayMode::Windowed;
}

}  // namespace qingyou
