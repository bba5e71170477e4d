#pragma once

#include "playback/displaymode.h"
#include "text/text.h"

namespace qingyou {

// The fixed texts of the windows and their message boxes, GBK bytes, all in
// one place.

// "青柚_歌曲": the program's name and the player window's caption.
[[nodiscard]] const Text& ProgramName();
// Captions of the main window naming the current mode (three spaces before
// the bracket): "青柚_歌曲   [窗口]" and "青柚_歌曲   [悬浮]".
[[nodiscard]] const Text& WindowedCaption();
[[nodiscard]] const Text& FloatingCaption();
// Texts of the mode link, naming the mode a press switches to: "悬浮模式"
// while windowed, "窗口模式" while floating.
[[nodiscard]] const Text& ToFloatingLinkText();
[[nodiscard]] const Text& ToWindowedLinkText();
// The caption and link text that show `mode`.
[[nodiscard]] const Text& CaptionFor(DisplayMode mode);
[[nodiscard]] const Text& LinkTextFor(DisplayMode mode);
// The information box once `mode` is set: "悬浮模式设置成功" or
// "窗口模式设置成功".
[[nodiscard]] const Text& ModeSetMessage(DisplayMode mode);
// "搜索：" beside the mode link and "搜索" on the search button.
[[nodiscard]] const Text& SearchLabelText();
[[nodiscard]] const Text& SearchButtonText();
// Captions of the information box ("信息：") and the error box ("错误").
[[nodiscard]] const Text& InfoBoxCaption();
[[nodiscard]] const Text& ErrorBoxCaption();
// The run-time error when the main window cannot be made: "载入启动窗口失败".
[[nodiscard]] const Text& MainWindowFailedMessage();
// The run-time error when the launcher refused the site without a readable
// reason: "歌曲网站无法使用，本程序无法搜索歌曲。".
[[nodiscard]] const Text& SiteRefusedMessage();
// The version notes of the player window, lines ended by CR LF.
[[nodiscard]] const Text& VersionNotes();
// Why no player window opens when the program runs as root.
[[nodiscard]] const Text& EngineRefusesRootMessage();
// "邮箱：" and the contact address under the result list.
[[nodiscard]] const Text& ContactLine();

}  // namespace qingyou
