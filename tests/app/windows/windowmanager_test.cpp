// The windows on a real X server: what they ask of a window manager, read
// back with xprop as a window manager reads it, and what becomes of a
// minimise that openbox makes from its title-bar button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <ostream>

#include "app/desktop/programicon.h"
#include "app/program.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/waituntil.h"

// Sizes in failure messages as 16x16 rather than as bytes.
inline void PrintTo(const QSize& size, std::ostream* out) {
  *out << size.width() << 'x' << size.height();
}

namespace qingyou {
namespace {

using testing::ShellTest;

struct WindowCase {
  const char* name;
  WindowId id;
  bool titled;
  bool onTop;
};

const WindowCase kWindows[] = {{"MainWindow", WindowId::Main, true, false},
                               {"PlayerWindow", WindowId::Player, true, false},
                               {"FloatingPlayerWindow", WindowId::FloatingPlayer, false, true}};

// Motif window-manager hints: which fields count, and the bits in them.
constexpr unsigned kMwmFlagFunctions = 0x1;
constexpr unsigned kMwmFlagDecorations = 0x2;
constexpr unsigned kMwmFuncAll = 0x1;
constexpr unsigned kMwmFuncMinimize = 0x8;
constexpr unsigned kMwmFuncMaximize = 0x10;
constexpr unsigned kMwmFuncClose = 0x20;
constexpr unsigned kMwmDecorAll = 0x1;
constexpr unsigned kMwmDecorTitle = 0x8;
constexpr unsigned kMwmDecorMenu = 0x10;
constexpr unsigned kMwmDecorMinimize = 0x20;
constexpr unsigned kMwmDecorMaximize = 0x40;

// What xprop prints for `properties` of the X window `id` (of the root window
// when `id` is 0); empty when it cannot run.
QString Xprop(WId id, const QStringList& properties) {
  QStringList arguments;
  if (id == 0) {
    arguments << QStringLiteral("-root");
  } else {
    arguments << QStringLiteral("-id") << QString::number(id);
  }
  arguments << properties;
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), arguments);
  if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) return {};
  return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// The size after `label` in xprop's account of WM_NORMAL_HINTS ("program
// specified minimum size: 190 by 334"); invalid when the line is missing.
QSize HintedSize(const QString& hints, const QString& label) {
  const QRegularExpression line(QRegularExpression::escape(label) +
                                QStringLiteral(": (\\d+) by (\\d+)"));
  const QRegularExpressionMatch match = line.match(hints);
  if (!match.hasMatch()) return {};
  return {match.captured(1).toInt(), match.captured(2).toInt()};
}

// The numbers of a property xprop prints as "NAME(TYPE) = 0x3, 0x26, ...".
std::vector<unsigned> Cardinals(const QString& printed) {
  std::vector<unsigned> values;
  const qsizetype equals = printed.indexOf(QLatin1Char('='));
  if (equals < 0) return values;
  for (const QString& field : printed.mid(equals + 1).split(QLatin1Char(','))) {
    bool ok = false;
    const unsigned value = field.trimmed().toUInt(&ok, 0);
    if (ok) values.push_back(value);
  }
  return values;
}

// Like WaitUntil, serves the program's events until `predicate` holds or
// `timeoutMs` has passed, but looks only every 20 ms: the predicates here
// start xprop, which WaitUntil's pace would run back to back. Whether it held.
template <typename Predicate>
[[nodiscard]] bool WaitUntilEvery20Ms(Predicate predicate, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!predicate()) {
    if (deadline.hasExpired()) return false;
    testing::Pause(20);
  }
  return true;
}

// Opens the window and waits until it is on the screen; nullptr when it does
// not come. What the window asks for as it first paints goes out now: an
// activation sent late would restore a minimised window all by itself.
// Long enough for a window manager on a loaded machine.
constexpr int kWaitMs = 30'000;

QWidget* OpenShown(Program& program, WindowId id) {
  if (!testing::OpenWindow(program, id)) return nullptr;
  QWidget* window = testing::WindowOf(program, id);
  if (!QTest::qWaitForWindowExposed(window, kWaitMs)) return nullptr;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  return window;
}

using WindowHintsTest = ShellTest;

TEST_F(WindowHintsTest, EveryWindowIsANormalFixedSizeWindowWithoutMinimiseOrMaximise) {
  SetProgramWindowIcon();
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    QWidget* window = OpenShown(*program, c.id);
    ASSERT_NE(window, nullptr);
    const WId id = window->winId();

    // Equal minimum and maximum, both the window's size: no resizing, and
    // with it no maximising.
    const QString hints = Xprop(id, {QStringLiteral("WM_NORMAL_HINTS")});
    EXPECT_EQ(HintedSize(hints, QStringLiteral("program specified minimum size")), window->size())
        << hints.toStdString();
    EXPECT_EQ(HintedSize(hints, QStringLiteral("program specified maximum size")), window->size())
        << hints.toStdString();

    // The pomelo in the sizes title and task bars draw, and no larger.
    const QString icon = Xprop(id, {QStringLiteral("_NET_WM_ICON")});
    QList<QSize> iconSizes;
    const QRegularExpression iconSize(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
    for (const QRegularExpressionMatch& match : iconSize.globalMatch(icon)) {
      iconSizes << QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    EXPECT_EQ(iconSizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}))
        << icon.left(200).toStdString();

    const QString motif = Xprop(id, {QStringLiteral("_MOTIF_WM_HINTS")});
    const std::vector<unsigned> mwm = Cardinals(motif);
    ASSERT_GE(mwm.size(), 3U) << motif.toStdString();
    const unsigned flags = mwm[0];
    const unsigned functions = mwm[1];
    const unsigned decorations = mwm[2];
    ASSERT_TRUE(flags & kMwmFlagDecorations) << motif.toStdString();
    EXPECT_FALSE(decorations & (kMwmDecorAll | kMwmDecorMinimize | kMwmDecorMaximize))
        << motif.toStdString();
    if (c.titled) {
      // Title and system menu; of the functions, close but not minimise or
      // maximise.
      EXPECT_TRUE(decorations & kMwmDecorTitle) << motif.toStdString();
      EXPECT_TRUE(decorations & kMwmDecorMenu) << motif.toStdString();
      ASSERT_TRUE(flags & kMwmFlagFunctions) << motif.toStdString();
      EXPECT_TRUE(functions & kMwmFuncClose) << motif.toStdString();
      EXPECT_FALSE(functions & (kMwmFuncAll | kMwmFuncMinimize | kMwmFuncMaximize))
          << motif.toStdString();
    } else {
      // No decoration at all: no title bar, so no buttons either.
      EXPECT_EQ(decorations, 0U) << motif.toStdString();
    }

    // An ordinary application window with a taskbar entry of its own: not a
    // dialog, tool or menu, owned by no other window.
    // (The frameless one also carries KDE's override type, which asks for
    // no decoration and leaves the type as it is.)
    const QString type = Xprop(id, {QStringLiteral("_NET_WM_WINDOW_TYPE")});
    const QRegularExpression standardType(QStringLiteral("(?<![A-Z_])_NET_WM_WINDOW_TYPE_\\w+"));
    QStringList standardTypes;
    for (const QRegularExpressionMatch& match : standardType.globalMatch(type.section(u'=', 1))) {
      standardTypes << match.captured();
    }
    EXPECT_EQ(standardTypes, QStringList{QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")})
        << type.toStdString();
    const QString owner = Xprop(id, {QStringLiteral("WM_TRANSIENT_FOR")});
    EXPECT_TRUE(owner.contains(QStringLiteral("not found"))) << owner.toStdString();
    const QString state = Xprop(id, {QStringLiteral("_NET_WM_STATE")});
    EXPECT_FALSE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
        << state.toStdString();
    EXPECT_EQ(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), c.onTop)
        << state.toStdString();
  }
}

// openbox in charge of the display, with a configuration directory of its own
// (so the defaults under /etc/xdg apply).
class OpenboxTest : public ShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    openbox_.setProcessEnvironment(environment);
    openbox_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(openbox_.waitForStarted(10000)) << "openbox does not start (scripts/setup.sh)";
    // It names itself (_NET_SUPPORTING_WM_CHECK) as it starts; the work area
    // is among the last things it sets. Even after that, a window mapped
    // before its event loop ran was now and then never framed at all, so it
    // is ready only once it has answered a request: one desktop more and
    // back, which shows nothing (a switch of desktop would show its name in
    // the middle of the screen, where the floating player opens).
    ASSERT_TRUE(WaitUntilEvery20Ms(
        [] { return Xprop(0, {QStringLiteral("_NET_WORKAREA")}).contains(QStringLiteral("=")); },
        20000))
        << "openbox did not take the display";
    const std::vector<unsigned> desktops =
        Cardinals(Xprop(0, {QStringLiteral("_NET_NUMBER_OF_DESKTOPS")}));
    ASSERT_EQ(desktops.size(), 1U);
    ASSERT_TRUE(AskDesktops(desktops[0] + 1) && AskDesktops(desktops[0]))
        << "openbox does not answer requests";
    ShellTest::SetUp();
  }

  void TearDown() override {
    ShellTest::TearDown();
    openbox_.terminate();
    if (!openbox_.waitForFinished(10000)) openbox_.kill();
    openbox_.waitForFinished(10000);
  }

  QTemporaryDir home_;
  QProcess openbox_;

 private:
  // Asks the window manager for `count` desktops, again every second, until
  // the root window says there are that many; false when not in 20 s.
  static bool AskDesktops(unsigned count) {
    QDeadlineTimer again;
    return WaitUntilEvery20Ms(
        [&] {
          if (again.hasExpired()) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("set_num_desktops"), QString::number(count)});
            again.setRemainingTime(1000);
          }
          const std::vector<unsigned> now =
              Cardinals(Xprop(0, {QStringLiteral("_NET_NUMBER_OF_DESKTOPS")}));
          return now.size() == 1 && now[0] == count;
        },
        20000);
  }
};

// Sees each change of a window's state, and remembers whether the window was
// ever minimised.
class MinimisedWatch : public QObject {
 public:
  explicit MinimisedWatch(QWidget* window) : window_(window) { window->installEventFilter(this); }
  [[nodiscard]] bool Seen() const { return seen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowStateChange &&
        window_->isMinimized()) {
      seen_ = true;
    }
    return false;
  }

 private:
  QWidget* window_;
  bool seen_ = false;
};

TEST_F(OpenboxTest, AMinimiseByTheWindowManagerIsUndone) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    QWidget* window = OpenShown(*program, c.id);
    ASSERT_NE(window, nullptr);
    const WId id = window->winId();
    ASSERT_TRUE(WaitUntilEvery20Ms(
        [id] { return Xprop(id, {QStringLiteral("WM_STATE")}).contains(QStringLiteral("Normal")); },
        kWaitMs));

    // What openbox's minimise button does: the window manager minimises
    // the window (the request goes to openbox, as a pager's would).
    MinimisedWatch watch(window);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("windowminimize"), QString::number(id)}),
              0);
    EXPECT_TRUE(WaitUntilEvery20Ms([&] { return watch.Seen(); }, kWaitMs))
        << "openbox never minimised the window";
    EXPECT_TRUE(WaitUntilEvery20Ms(
        [&] {
          return !window->isMinimized() && window->isVisible() &&
                 Xprop(id, {QStringLiteral("WM_STATE")}).contains(QStringLiteral("Normal"));
        },
        kWaitMs))
        << Xprop(id, {QStringLiteral("WM_STATE"), QStringLiteral("_NET_WM_STATE")}).toStdString();
  }
}

// What of the pointer reaches a window, or any widget in it: a left press,
// where it was last seen with no button held, and whether it moved with the
// left button held. While a window manager holds the pointer for a move of
// its own, no move reaches the program.
class PointerWatch : public QObject {
 public:
  explicit PointerWatch(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  [[nodiscard]] bool Pressed() const { return pressed_; }
  [[nodiscard]] QPoint Hovered() const { return hovered_; }
  [[nodiscard]] bool Dragged() const { return dragged_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) return false;
    if (event->type() == QEvent::MouseButtonPress) pressed_ = true;
    if (event->type() == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (move->buttons() == Qt::NoButton) hovered_ = move->globalPosition().toPoint();
      if (move->buttons() == Qt::LeftButton) dragged_ = true;
    }
    return false;
  }

 private:
  QWidget* window_;
  bool pressed_ = false;
  QPoint hovered_;
  bool dragged_ = false;
};

// Runs xdotool with `arguments`; whether it succeeded.
bool Xdotool(const QStringList& arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool PointerTo(QPoint global) {
  return Xdotool(
      {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// The left button pressed at `global` and held, once the program has seen
// the press; false when it did not.
bool PressAt(QPoint global, const PointerWatch& pointer) {
  return PointerTo(global) && Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}) &&
         WaitUntilEvery20Ms([&] { return pointer.Pressed(); }, kWaitMs);
}

// A floating player open on the screen and framed by openbox.
QWidget* OpenFloatingPlayer(Program& program) {
  QWidget* window = OpenShown(program, WindowId::FloatingPlayer);
  if (window == nullptr) return nullptr;
  const WId id = window->winId();
  if (!WaitUntilEvery20Ms(
          [id] {
            return Xprop(id, {QStringLiteral("WM_STATE")}).contains(QStringLiteral("Normal"));
          },
          kWaitMs)) {
    return nullptr;
  }
  // Moves with no button held reach the window only when it asks for them.
  window->setMouseTracking(true);
  return window;
}

// Clicks as short as a touchpad tap or an assistive tool's click makes them:
// when the release comes while the window manager is taking up a move, the
// move waits for a release that has already happened, and the window follows
// the pointer with no button held. The race is narrow, so the clicks are
// held for a range of a few milliseconds.
TEST_F(OpenboxTest, AShortClickOnTheFloatingPlayerLeavesItWhereItIs) {
  QWidget* window = OpenFloatingPlayer(*program);
  ASSERT_NE(window, nullptr);
  PointerWatch pointer(window);

  int tries = 0;
  int stuck = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* held : {"0", "0.001", "0.002", "0.003", "0.005"}) {
      ++tries;
      const QPoint start = window->pos();
      const QPoint over = window->mapToGlobal(QPoint(100, 20));
      ASSERT_TRUE(PointerTo(over));
      ASSERT_TRUE(
          Xdotool({QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                   QString::fromLatin1(held), QStringLiteral("mouseup"), QStringLiteral("1")}));
      // Then the pointer moves on with no button held, still over the window.
      const QPoint onwards = over + QPoint(40, 12);
      ASSERT_TRUE(PointerTo(onwards));
      if (!WaitUntilEvery20Ms([&] { return pointer.Hovered() == onwards; }, 5000)) {
        ++stuck;
        // Ends openbox's move, so that the next try starts afresh (without
        // such a move, Esc would close the window).
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        (void)WaitUntilEvery20Ms([&] { return window->pos() == start; }, 5000);
      } else if (window->pos() != start) {
        ++stuck;
      }
    }
  }
  EXPECT_EQ(stuck, 0) << "the floating player followed the pointer after " << stuck << " of "
                      << tries << " short clicks";
}

// A press held still, or nudged less than the drag distance, is a click: the
// window stays, and the program keeps the pointer.
TEST_F(OpenboxTest, APressNudgedLessThanTheDragDistanceLeavesTheFloatingPlayerWhereItIs) {
  QWidget* window = OpenFloatingPlayer(*program);
  ASSERT_NE(window, nullptr);
  PointerWatch pointer(window);
  const QPoint start = window->pos();
  const QPoint over = window->mapToGlobal(QPoint(100, 20));
  ASSERT_TRUE(PressAt(over, pointer));
  ASSERT_LT(5, QApplication::startDragDistance());
  ASSERT_TRUE(PointerTo(over + QPoint(3, 2)));
  const bool seen = WaitUntilEvery20Ms([&] { return pointer.Dragged(); }, 5000);
  ASSERT_TRUE(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  EXPECT_TRUE(seen) << "the window manager took the pointer for a move";
  const QPoint onwards = over + QPoint(40, 12);
  ASSERT_TRUE(PointerTo(onwards));
  EXPECT_TRUE(WaitUntilEvery20Ms([&] { return pointer.Hovered() == onwards; }, 5000));
  EXPECT_EQ(window->pos(), start);
}

TEST_F(OpenboxTest, DraggingTheFloatingPlayerMovesItWithThePointer) {
  QWidget* window = OpenFloatingPlayer(*program);
  ASSERT_NE(window, nullptr);
  PointerWatch pointer(window);
  const QPoint start = window->pos();
  const QPoint grabbed = window->mapToGlobal(QPoint(100, 20));
  ASSERT_TRUE(PressAt(grabbed, pointer));
  // Just past the drag distance, seen by the program; from there on the move
  // belongs to the window manager.
  const QPoint first(QApplication::startDragDistance() + 2, 0);
  ASSERT_TRUE(PointerTo(grabbed + first));
  ASSERT_TRUE(WaitUntilEvery20Ms([&] { return pointer.Dragged(); }, kWaitMs));
  const QPoint last(60, 30);
  for (const QPoint step : {QPoint(30, 10), last}) {
    testing::Pause(100);
    ASSERT_TRUE(PointerTo(grabbed + step));
  }
  testing::Pause(100);
  ASSERT_TRUE(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  // The window follows the pointer from where the drag began: the point
  // grabbed lags the pointer by no more than the first step.
  EXPECT_TRUE(WaitUntilEvery20Ms(
      [&] {
        const QPoint lag = grabbed + last - window->mapToGlobal(QPoint(100, 20));
        return window->pos() != start && lag.manhattanLength() <= first.manhattanLength();
      },
      kWaitMs))
      << "from " << start.x() << "," << start.y() << " to " << window->pos().x() << ","
      << window->pos().y();
}

}  // namespace
}  // namespace qingyou
