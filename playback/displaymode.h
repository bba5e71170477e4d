#pragma once

namespace qingyou {

// Where a double-clicked song plays: in the player window, or in the small
// floating one.
enum DisplayModeValue { Windowed, Floating };

// The display mode of this run, and its one owner: Windowed at every start,
// never stored. The main window's caption and mode link show it, the
// double-click handler reads it, and only ToggleDisplayMode changes it (tests
// put it back).
[[nodiscard]] DisplayModeValue DisplayMode() noexcept;
void SetDisplayMode(DisplayModeValue mode) noexcept;

}  // namespace qingyou
