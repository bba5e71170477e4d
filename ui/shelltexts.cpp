/*
 * Holds each fixed window text as GBK bytes, converted from a UTF-8 literal on the first call and
 * kept in a function-local static. Callers therefore get a reference that stays valid until the
 * program ends. CaptionFor, LinkTextFor and ModeSetMessage choose between two such texts by
 * display mode. The link text names the mode opposite to the one shown.
 */
#include "ui/shelltexts.h"

#include "text/codepage.h"

namespace qingyou {

const Text& ProgramName() {
  static const Text text = Utf8ToGbk("青柚_歌曲");
  return text;
}

const Text& WindowedCaption() {
  static const Text text = Utf8ToGbk("青柚_歌曲   [窗口]");
  return text;
}

const Text& FloatingCaption() {
  static const Text text = Utf8ToGbk("青柚_歌曲   [悬浮]");
  return text;
}

const Text& ToFloatingLinkText() {
  static const Text text = Utf8ToGbk("悬浮模式");
  return text;
}

const Text& ToWindowedLinkText() {
  static const Text text = Utf8ToGbk("窗口模式");
  return text;
}

const Text& CaptionFor(DisplayMode mode) {
  // Any mode other than Floating gets the windowed caption.
  return mode == DisplayMode::Floating ? FloatingCaption() : WindowedCaption();
}

const Text& LinkTextFor(DisplayMode mode) {
  // The link is reversed: while floating it offers the windowed mode, and otherwise the floating
  // one.
  return mode == DisplayMode::Floating ? ToWindowedLinkText() : ToFloatingLinkText();
}

const Text& ModeSetMessage(DisplayMode mode) {
  // Both messages are converted on the first call, whichever mode asks.
  static const Text floating = Utf8ToGbk("悬浮模式设置成功");
  static const Text windowed = Utf8ToGbk("窗口模式设置成功");
  return mode == DisplayMode::Floating ? floating : windowed;
}

const Text& SearchLabelText() {
  static const Text text = Utf8ToGbk("搜索：");
  return text;
}

const Text& SearchButtonText() {
  static const Text text = Utf8ToGbk("搜索");
  return text;
}

const Text& InfoBoxCaption() {
  static const Text text = Utf8ToGbk("信息：");
  return text;
}

const Text& ErrorBoxCaption() {
  static const Text text = Utf8ToGbk("错误");
  return text;
}

const Text& MainWindowFailedMessage() {
  static const Text text = Utf8ToGbk("载入启动窗口失败");
  return text;
}

const Text& SiteRefusedMessage() {
  static const Text text = Utf8ToGbk("歌曲网站无法使用，本程序无法搜索歌曲。");
  return text;
}

// Lines end in CR LF, which ToQStringLines turns into the toolkit's line breaks for display; the
// blank line separates the two version sections.
const Text& VersionNotes() {
  static const Text text = Utf8ToGbk(
      "此版本为1.1版本\r\n"
      "1、增加歌曲搜索功能\r\n"
      "2、增加列表框排序功能\r\n"
      "3、修复听着听着会卡死的问题\r\n"
      "4、增加悬浮窗口听歌功能\r\n"
      "5、歌曲可以无限循环放        V：1.1\r\n"
      "\r\n"
      "此版本是初始版本\r\n"
      "1、分析网页的音乐\r\n"
      "2、完美去网页广告\r\n"
      "3、优化内存\r\n"
      "4、修改XP风格                 V：1.0");
  return text;
}

const Text& ContactLine() {
  static const Text text = Utf8ToGbk("邮箱：q@example.com");
  return text;
}

const Text& EngineRefusesRootMessage() {
  static const Text text = Utf8ToGbk(
      "网页引擎的沙箱不能在 root 用户下运行，播放窗口无法打开。请以普通用户身份运行本程序。");
  return text;
}

}  // namespace qingyou
