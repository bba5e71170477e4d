#include "ui/xpstyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace qingyou {
namespace {

// The colour of the middle of a widget's left edge, where its frame is.
QColor LeftEdge(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  return image.pixelColor(0, image.height() / 2);
}

struct Kind {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

const Kind kRestyled[] = {
    {"QPushButton", [] { return std::make_unique<QPushButton>(QStringLiteral("OK")); }},
    {"QLineEdit", [] { return std::make_unique<QLineEdit>(); }},
    {"QSpinBox", [] { return std::make_unique<QSpinBox>(); }},
    {"QComboBox", [] { return std::make_unique<QComboBox>(); }},
    {"QGroupBox", [] { return std::make_unique<QGroupBox>(); }},
};

std::unique_ptr<QWidget> Sized(std::unique_ptr<QWidget> widget) {
  widget->resize(80, 32);
  return widget;
}

class XpStyleTest : public ::testing::Test {
 protected:
  // The main window turns scheme 3 on; leave it that way for later tests.
  void TearDown() override { ApplyXpStyle(3); }
};

TEST_F(XpStyleTest, EachSchemeFramesControlsPresentAndLaterInItsColour) {
  const struct {
    int scheme;
    QColor frame;
  } schemes[] = {
      {1, QColor(123, 158, 189)}, {2, QColor(164, 185, 127)}, {3, QColor(198, 197, 215)}};
  for (const auto& s : schemes) {
    for (const Kind& kind : kRestyled) {
      SCOPED_TRACE(std::string(kind.name) + " scheme " + std::to_string(s.scheme));
      ApplyXpStyle(0);
      const auto present = Sized(kind.make());
      EXPECT_TRUE(ApplyXpStyle(s.scheme));
      EXPECT_EQ(LeftEdge(*present), s.frame);
      const auto later = Sized(kind.make());
      EXPECT_EQ(LeftEdge(*later), s.frame);
    }
  }
}

TEST_F(XpStyleTest, OtherSchemesTakeTheLookOff) {
  for (const int scheme : {0, 4, -1}) {
    SCOPED_TRACE(scheme);
    ASSERT_TRUE(ApplyXpStyle(3));
    const auto button = Sized(kRestyled[0].make());
    ASSERT_EQ(LeftEdge(*button), QColor(198, 197, 215));
    EXPECT_FALSE(ApplyXpStyle(scheme));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_NE(LeftEdge(*button), QColor(198, 197, 215));
  }
}

TEST_F(XpStyleTest, ListsKeepTheirOwnFrame) {
  ASSERT_TRUE(ApplyXpStyle(3));
  QListWidget list;
  list.resize(80, 80);
  EXPECT_NE(LeftEdge(list), QColor(198, 197, 215));
}

// The look goes over the style that was there before it, and a look put on
// over another, of the same scheme or another, still goes over that style;
// taking the look off gives it back. The base here is not the style a lost
// base would fall back to, so that losing it shows.
TEST_F(XpStyleTest, TakingTheLookOffPutsBackTheStyleItWasDrawnOver) {
  ASSERT_FALSE(ApplyXpStyle(0));
  const QString started = qApp->style()->name();
  const QString other = started.compare(QStringLiteral("windows"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("Fusion")
                            : QStringLiteral("Windows");
  ASSERT_NE(QApplication::setStyle(other), nullptr);
  const QString base = qApp->style()->name();
  for (const int scheme : {3, 3, 1, 0}) {
    SCOPED_TRACE(scheme);
    if (ApplyXpStyle(scheme)) {
      const auto* look = qobject_cast<const QProxyStyle*>(qApp->style());
      ASSERT_NE(look, nullptr);
      EXPECT_EQ(look->baseStyle()->name(), base);
    } else {
      EXPECT_EQ(qApp->style()->name(), base);
    }
  }
  QApplication::setStyle(started);
}

// Pixels of the focus mark's colour on `button`, whose face has no text.
int MarkPixels(QPushButton& button) {
  const QImage image = button.grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == QColor(Qt::black)) ++count;
    }
  }
  return count;
}

TEST_F(XpStyleTest, AButtonShowsItsFocusMarkOnlyWhenTheKeyboardGaveItTheFocus) {
  ASSERT_TRUE(ApplyXpStyle(3));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit;
  auto* button = new QPushButton;
  button->setFixedSize(80, 32);
  layout->addWidget(edit);
  layout->addWidget(button);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(MarkPixels(*button), 0);

  const struct {
    const char* step;
    std::function<void()> act;
    bool marked;
  } steps[] = {
      {"Tab", [&] { QTest::keyClick(edit, Qt::Key_Tab); }, true},
      {"click elsewhere", [&] { QTest::mouseClick(edit, Qt::LeftButton); }, false},
      {"click", [&] { QTest::mouseClick(button, Qt::LeftButton); }, false},
      {"Shift+Tab away and Tab back",
       [&] {
         QTest::keyClick(button, Qt::Key_Backtab);
         QTest::keyClick(edit, Qt::Key_Tab);
       },
       true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    ASSERT_TRUE(button->hasFocus() || !s.marked);
    // A dotted rectangle inside the face, or nothing at all.
    EXPECT_EQ(MarkPixels(*button) > 0, s.marked && button->hasFocus());
  }
  // The mark is inside the face: the frame's edge keeps the look's colour.
  EXPECT_EQ(LeftEdge(*button), QColor(198, 197, 215));
}

}  // namespace
}  // namespace qingyou
