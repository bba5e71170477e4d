#pragma once

#include <QWidget>
#include <functional>

#include "player/strip/browserstrip.h"

namespace qingyou {

// Makes a browser strip as a child of `parent`; nullptr when it cannot. The
// player uses its StripEngine; tests without a web engine hand in a stand-in
// BrowserStrip that only remembers what it is asked.
using StripFactory = std::function<BrowserStrip*(QWidget* parent)>;

// The player window's strip 超文本浏览框1 from `make`, shown and heard but
// never operated (disabled); nullptr when `make` is empty or cannot.
[[nodiscard]] inline BrowserStrip* MakePlayerStrip(const StripFactory& make, QWidget* window) {
  BrowserStrip* strip = make ? make(window) : nullptr;
  if (strip == nullptr) return nullptr;
  strip->setObjectName(QStringLiteral("超文本浏览框1"));
  strip->setEnabled(false);
  return strip;
}

}  // namespace qingyou
