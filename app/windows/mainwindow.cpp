/*
 * Builds the main window's controls at fixed places and connects them to the three handlers given
 * at construction. The search button passes the keyword and the result list to the search handler.
 * A double-click or Enter in the list reaches the play handler, and a left press on the mode link
 * or the mode key reaches the toggle handler. Each handler is checked before it is called, so an
 * empty one leaves its control doing nothing. Key presses in the keyword box and the list are
 * filtered so that the arrow keys move the focus between them.
 */
#include "app/windows/mainwindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/accessibility/announcement.h"
#include "app/widgets/linklabel.h"
#include "app/widgets/resultlistview.h"
#include "ui/gbk.h"
#include "ui/shelltexts.h"
#include "ui/xpstyle.h"

namespace qingyou {

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& name, const Text& text, const QRect& place) {
  auto* label = new QLabel(ToQString(text), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetLabelTextColour(*label);
  label->setGeometry(place);
  return label;
}

// A key pressed alone; arrows of the keypad count too.
bool IsPlainKey(const QKeyEvent& event, Qt::Key key) {
  // Any modifier but the keypad one disqualifies the key, so Shift+Down or Ctrl+Down reach the
  // widget unchanged.
  return event.key() == key && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

MainWindow::MainWindow(DisplayMode mode, SearchHandler search, PlayHandler play,
                       ToggleHandler toggle)
    : ShellWindow(kOuterSize, kTitledWindowFlags),
      search_(std::move(search)),
      play_(std::move(play)),
      toggle_(std::move(toggle)) {
  setObjectName(QStringLiteral("MainWindow"));

  // Made in the layout's order, which is also the order Tab follows.
  contactLabel_ = MakeLabel(this, QStringLiteral("标签2"), ContactLine(), QRect(20, 307, 140, 16));

  modeLink_ = new LinkLabel(this);
  modeLink_->setObjectName(QStringLiteral("超级链接框1"));
  modeLink_->setGeometry(45, 3, 52, 16);

  searchLabel_ = MakeLabel(this, QStringLiteral("标签1"), SearchLabelText(), QRect(9, 2, 39, 16));

  keywordBox_ = new QLineEdit(this);
  keywordBox_->setObjectName(QStringLiteral("编辑框1"));
  keywordBox_->setGeometry(8, 21, 88, 20);

  searchButton_ = new QPushButton(ToQString(SearchButtonText()), this);
  searchButton_->setObjectName(QStringLiteral("按钮1"));
  // Enter presses no button anywhere in the program.
  searchButton_->setAutoDefault(false);
  searchButton_->setDefault(false);
  searchButton_->setGeometry(104, 6, 80, 32);

  resultList_ = new ResultListView(this);
  resultList_->setObjectName(QStringLiteral("列表框1"));
  resultList_->setGeometry(3, 42, 181, 264);

  // What a screen reader says of them; nothing on the screen changes.
  searchLabel_->setBuddy(keywordBox_);
  resultList_->setAccessibleName(QStringLiteral("搜索结果"));
  announcement_ = new Announcement(this);
  // SetKey only records the key for assistive technology; the shortcut below is what makes it
  // work.
  modeLink_->SetKey(QKeySequence(kModeKey));

  keywordBox_->installEventFilter(this);
  resultList_->installEventFilter(this);
  // The shortcut belongs to the window and uses the default window context, so it fires wherever
  // the focus is in this window. It goes through Press, so the toggle handler runs as on a click.
  auto* modeKey = new QShortcut(QKeySequence(kModeKey), this);
  connect(modeKey, &QShortcut::activated, modeLink_, &LinkLabel::Press);

  connect(searchButton_, &QPushButton::clicked, this, [this] {
    if (search_) search_(Keyword(), *resultList_);
  });
  connect(resultList_, &ResultListView::playRequested, this, [this] {
    if (play_) play_(*resultList_);
  });
  connect(modeLink_, &LinkLabel::leftPressed, this, [this] {
    if (toggle_) toggle_();
  });
  // This comes last because it sets the link's text, which needs modeLink_ to exist.
  ShowDisplayMode(mode);
}

Text MainWindow::Caption() const {
  return ToText(windowTitle());
}

void MainWindow::SetCaption(const Text& caption) {
  setWindowTitle(ToQString(caption));
}

Text MainWindow::LinkText() const {
  return ToText(modeLink_->text());
}

void MainWindow::SetLinkText(const Text& text) {
  modeLink_->setText(ToQString(text));
}

void MainWindow::ShowDisplayMode(DisplayMode mode) {
  SetCaption(CaptionFor(mode));
  SetLinkText(LinkTextFor(mode));
}

void MainWindow::ShowBusy(bool busy) {
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

Text MainWindow::Keyword() const {
  return ToText(keywordBox_->text());
}

void MainWindow::AnnounceSearchResult() {
  resultList_->AnnounceContents();
  announcement_->Say(SearchCountText(resultList_->ItemCount()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return ShellWindow::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (watched == keywordBox_ && IsPlainKey(key, Qt::Key_Down)) {
    // With no lines the key is not consumed, so the keyword box handles Down as usual.
    if (resultList_->ItemCount() == 0) return false;
    // The line a click would have left current, else the first; the list
    // shows and reads the focus on the selected line.
    const int current = resultList_->CurrentIndex();
    resultList_->SelectItem(current >= 0 ? current : 0);
    resultList_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  // This checks the view's keyboard cursor, not the selection; with no cursor the row is -1, and
  // Up stays in the list.
  if (watched == resultList_ && IsPlainKey(key, Qt::Key_Up) &&
      resultList_->currentIndex().row() == 0) {
    keywordBox_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return ShellWindow::eventFilter(watched, event);
}

}  // namespace qingyou
