#pragma once

#include <QWidget>

namespace qingyou {

class BrowserStrip;

// The one entry point of the web-engine module, resolved by name when the
// module is loaded. Returns a new strip owned by `parent`, or nullptr. A
// strip made without a parent is a spare made ahead of time, while nobody
// listens: the first of those also starts the engine's sound output.
using CreateWebStripFunction = BrowserStrip* (*)(QWidget* parent);
inline constexpr const char* kCreateWebStripSymbol = "QingyouCreateWebStrip";

}  // namespace qingyou
