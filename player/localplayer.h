#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "player/pagemedia.h"
#include "player/player.h"
#include "player/strip/stripengine.h"
#include "player/stripfactory.h"

namespace qingyou {

class FloatingPlayerWindow;
class PlayerWindow;
class ShellWindow;
class WarmUp;

// The player in the program's own process: both player windows, at most one
// of each, made on demand (or taken from the warm-up's spare) and destroyed
// when closed. A window counts as closed from the moment it accepts a close
// request, so playing in it again at once makes a new one.
class LocalPlayer final : public Player {
 public:
  struct Options {
    // Empty: the player's StripEngine, the web engine loaded on first use.
    StripFactory makeStrip;
    // Off: neither the engine nor a spare window is made ahead.
    bool warmUp = true;
    // One step of warming the engine up; true while another is left.
    // Empty: the StripEngine's.
    std::function<bool()> warmStep;
    // Whether the warm-up ends by making the next player window ahead, in
    // the display mode of then and off the screen.
    bool spareWindow = true;
    // The display mode the next Play will ask for, as of now; empty:
    // Windowed.
    std::function<DisplayMode()> nextMode;
    // Whether a warm-up is still wanted when its turn comes (false once the
    // program is closing); empty: while the player is not closing.
    std::function<bool()> wanted;
  };

  explicit LocalPlayer(Options options);
  // Closes the windows still open.
  ~LocalPlayer() override;
  LocalPlayer(const LocalPlayer&) = delete;
  LocalPlayer& operator=(const LocalPlayer&) = delete;

  bool Play(const PlayRequest& request) override;
  [[nodiscard]] bool AnyWindowOpen() const override;
  [[nodiscard]] bool SongWindowOpen() const override;
  void Resume() override;
  void Pause() override;
  void Stop() override;
  bool Raise() override;
  void CloseAll() override;
  void WarmUp(int delayMs) override;

  // The player window of `mode`: an open one is restored when minimised,
  // raised and activated; a closed one is made (or the spare taken),
  // centred, shown and activated. False, with nothing changed, when it
  // cannot be made.
  bool Open(DisplayMode mode);
  // Points the strip of the open window of `mode` at `url`, starting a
  // navigation on every call; false when that window is not open.
  bool SetStripAddress(DisplayMode mode, const Text& url);

  // The open window of `mode`; nullptr when it is closed.
  [[nodiscard]] ShellWindow* Window(DisplayMode mode) const;
  [[nodiscard]] PlayerWindow* Windowed() const;
  [[nodiscard]] FloatingPlayerWindow* Floating() const;
  // The strip of the open window of `mode`; nullptr when it is closed.
  [[nodiscard]] BrowserStrip* Strip(DisplayMode mode) const;
  // The warm-up's spare window, when one is ready; for tests and tools.
  [[nodiscard]] ShellWindow* Spare() const;
  [[nodiscard]] StripEngine& Engine() { return engine_; }

 private:
  [[nodiscard]] ShellWindow* Make(DisplayMode mode);
  void Forget(DisplayMode mode, const ShellWindow* window);
  // Tells assistive technology which song the window plays.
  void Name(const PlayRequest& request);

  // Declared first, so that it goes last: after every window and strip.
  StripEngine engine_;
  Options options_;
  std::array<ShellWindow*, 2> windows_{};
  std::unique_ptr<qingyou::WarmUp> warmUp_;
  PageMediaWatch media_;
  // The mode of the last Play, and the window it played in.
  std::optional<DisplayMode> songMode_;
  const ShellWindow* songWindow_ = nullptr;
  bool closingAll_ = false;
};

}  // namespace qingyou
