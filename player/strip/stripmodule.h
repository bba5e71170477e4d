#pragma once

#include <QWidget>
#include <cstdint>

#include "text/privatemodule.h"

namespace qingyou {

class BrowserStrip;

// How a strip will be used, said when it is made.
enum class StripUse {
  // For a window that shows it now.
  Shown,
  // Made ahead, with no window, while nobody listens: the first ready strip of an
  // engine also starts the engine's sound output, which would otherwise
  // hold up the first song.
  Ahead,
};

// The web engine's side of the strips, made by the module. Deleting it ends
// the strips it made that are still there.
class WebEngineStrips {
 public:
  virtual ~WebEngineStrips() = default;
  // A new strip owned by `parent` (none for a ready strip); nullptr when it cannot
  // be made.
  [[nodiscard]] virtual BrowserStrip* Make(QWidget* parent, StripUse use) = 0;
};

// The module's table, from its one entry point kWebStripModuleSymbol.
struct WebStripModule {
  // Raise the version with any change of the table or of WebEngineStrips.
  static constexpr std::uint32_t kVersion = 1;
  ModuleTableHead head{sizeof(WebStripModule), kVersion};
  // Starts the engine's side of the strips; the caller owns the result.
  WebEngineStrips* (*start)() = nullptr;
};
inline constexpr const char* kWebStripModuleSymbol = "QingyouWebStripModule";

}  // namespace qingyou
