#pragma once

namespace qingyou {

class MainWindow;

// Handler of a left-button press on the mode link: switches DisplayMode to
// the other mode. The information box comes first and is waited for; then
// DisplayMode changes and `window` shows it (caption and link text).
// Never opens, closes or changes a player window.
void ToggleDisplayMode(MainWindow& window);

}  // namespace qingyou
