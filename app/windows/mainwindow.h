#pragma once

#include <QKeySequence>
#include <QSize>
#include <functional>

#include "playback/displaymode.h"
#include "search/resultlist.h"
#include "text/text.h"
#include "ui/shellwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qingyou {

class Announcement;
class LinkLabel;
class ResultListView;

// The main window: keyword box 编辑框1, search button 按钮1, result list
// 列表框1, mode link 超级链接框1 and the labels 标签1 and 标签2, at their fixed
// places. The handlers and the display mode come from outside so the window
// stays wiring only.
//
// Keys beyond Tab: Down in the keyword box moves into the list (its current
// line, else line 1) when it has lines, and Up on line 1 comes back; Enter on
// a line plays it (ResultListView); kModeKey presses the link from anywhere in
// the window.
class MainWindow final : public ShellWindow {
  Q_OBJECT

 public:
  using SearchHandler = std::function<void(const Text& keyword, ResultList& list)>;
  using PlayHandler = std::function<void(const ResultList& list)>;
  using ToggleHandler = std::function<void()>;

  static constexpr QSize kOuterSize{192, 355};
  // Presses the mode link. As a shortcut it is taken before the keyword box
  // could type an m, and M (mode) is taken by nothing else in the window.
  static constexpr QKeyCombination kModeKey{Qt::AltModifier, Qt::Key_M};

  // Shows `mode`. `search` runs when 按钮1 is clicked, `play` on every
  // double-click on 列表框1 (blank space too: it plays the current line, if
  // any), `toggle` on a press of the left button on the link.
  MainWindow(DisplayMode mode, SearchHandler search, PlayHandler play, ToggleHandler toggle);

  [[nodiscard]] Text Caption() const;
  void SetCaption(const Text& caption);
  [[nodiscard]] Text LinkText() const;
  void SetLinkText(const Text& text);
  // The caption and link text that show `mode` (CaptionFor, LinkTextFor).
  void ShowDisplayMode(DisplayMode mode);
  // The busy arrow over the window while a search runs, not the wait
  // cursor: the window still takes input, and a click on 搜索 replaces the
  // search.
  void ShowBusy(bool busy);
  // The text of 编辑框1 as GBK, exactly as typed.
  [[nodiscard]] Text Keyword() const;
  // Tells assistive technology that the list was filled anew: the list's
  // own events, and the count said aloud wherever the focus is
  // (SearchCountText).
  void AnnounceSearchResult();

  [[nodiscard]] LinkLabel* Link() const { return modeLink_; }
  [[nodiscard]] QLineEdit* KeywordBox() const { return keywordBox_; }
  [[nodiscard]] QPushButton* SearchButton() const { return searchButton_; }
  [[nodiscard]] ResultListView* List() const { return resultList_; }
  [[nodiscard]] Announcement* Announcer() const { return announcement_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SearchHandler search_;
  PlayHandler play_;
  ToggleHandler toggle_;
  QLabel* contactLabel_;
  LinkLabel* modeLink_;
  QLabel* searchLabel_;
  QLineEdit* keywordBox_;
  QPushButton* searchButton_;
  ResultListView* resultList_;
  Announcement* announcement_;
};

}  // namespace qingyou
