// What the program tells assistive technology as things change. Events only
// flow while something listens, so these tests run on a virtual display with
// the desktop's accessibility bus up, as a screen reader's session has it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QProcess>
#include <string>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QTest>

#include "app/accessibility/accessibility.h"
#include "app/accessibility/announcement.h"
#include "app/widgets/resultlistview.h"
#include "app/windows/mainwindow.h"
#include "tests/app/apptestsupport.h"
#include "tests/app/searching/searchsite.h"
#include "tests/support/waituntil.h"

namespace qingyou {
namespace {

using testing::WaitUntil;

// Starts the accessibility bus on the session bus (a desktop starts it at
// login) and waits until the program's bridge to it is up.
bool AssistiveTechnologyListens() {
  if (QAccessible::isActive()) return true;
  const int started =
      QProcess::execute(QStringLiteral("dbus-send"),
                        {QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                         QStringLiteral("--print-reply"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.a11y.Bus.GetAddress")});
  if (started != 0) {
    ADD_FAILURE() << "the accessibility bus did not start: dbus-send gave " << started;
    return false;
  }
  return WaitUntil([] { return QAccessible::isActive(); }, 30000);
}

// Each accessibility event the program sends while it lives.
class EventLog {
 public:
  EventLog() {
    log_ = this;
    previous_ = QAccessible::installUpdateHandler(&EventLog::Record);
  }
  ~EventLog() {
    QAccessible::installUpdateHandler(previous_);
    log_ = nullptr;
  }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  struct Seen {
    const QObject* object;
    QAccessible::Event type;
    // The child the event is about; -1 for the object itself.
    int child;
    // The name of what the event is about, when it came.
    QString name;
  };

  [[nodiscard]] int Count(const QObject* object, QAccessible::Event type) const {
    int count = 0;
    for (const Seen& seen : events_) count += seen.object == object && seen.type == type ? 1 : 0;
    return count;
  }
  // The events of `type`, in the order they came.
  [[nodiscard]] std::vector<Seen> Of(QAccessible::Event type) const {
    std::vector<Seen> of;
    for (const Seen& seen : events_) {
      if (seen.type == type) of.push_back(seen);
    }
    return of;
  }

 private:
  static void Record(QAccessibleEvent* event) {
    if (log_ == nullptr) return;
    QAccessibleInterface* about = event->accessibleInterface();
    log_->events_.push_back({event->object(), event->type(), event->child(),
                             about != nullptr ? about->text(QAccessible::Name) : QString()});
  }

  static inline EventLog* log_ = nullptr;
  QAccessible::UpdateHandler previous_ = nullptr;
  std::vector<Seen> events_;
};

class SearchAccessibilityTest : public testing::SiteShellTest {
 protected:
  static void SetUpTestSuite() { InstallAccessibility(); }
  void SetUp() override { ASSERT_TRUE(AssistiveTechnologyListens()); }
};

TEST_F(SearchAccessibilityTest, EachSearchTellsThatTheListChanged) {
  const testing::SearchSite site(
      [](testing::Connection& connection, const std::string& key, const std::string& origin) {
        const std::string page = testing::PageFor(origin, key, key == "none" ? 0 : 4);
        connection.Send(testing::ResponseHead(page.size()) + page);
      });
  MainWindow* main = Open(site);
  ASSERT_NE(main, nullptr);
  const EventLog events;
  int searches = 0;
  const struct {
    const char* keyword;
    int lines;
    QString said;
  } cases[] = {{"four", 4, QStringLiteral("4 首歌曲")},
               {"none", 0, QStringLiteral("没有找到歌曲")},
               {"four", 4, QStringLiteral("4 首歌曲")}};
  for (const auto& [keyword, lines, said] : cases) {
    SCOPED_TRACE(keyword);
    ++searches;
    Click(*main, QString::fromLatin1(keyword));
    ASSERT_TRUE(WaitForSearchEnd(*main));
    ASSERT_TRUE(WaitUntil(
        [&] { return events.Count(main->List(), QAccessible::DescriptionChanged) == searches; },
        testing::kSearchLimitMs));
    EXPECT_EQ(events.Count(main->List(), QAccessible::ObjectReorder), searches);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(main->List())->childCount(), lines);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(main->List())->text(QAccessible::Description),
              QStringLiteral("%1 首歌曲").arg(lines));
    // The count is said as a notification appearing, the same count again
    // too: a screen reader speaks that wherever its focus is.
    const std::vector<EventLog::Seen> shown = events.Of(QAccessible::ObjectShow);
    ASSERT_EQ(events.Count(main->Announcer(), QAccessible::ObjectShow), searches);
    EXPECT_EQ(shown.back().object, main->Announcer());
    EXPECT_EQ(shown.back().name, said);
  }

  QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(main->Announcer());
  ASSERT_NE(notification, nullptr);
  EXPECT_EQ(notification->role(), QAccessible::Notification);
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(main);
  EXPECT_EQ(notification->parent(), window);
  // Reading the window never meets it.
  EXPECT_EQ(window->indexOfChild(notification), -1);
  for (int i = 0; i < window->childCount(); ++i) EXPECT_NE(window->child(i), notification) << i;
}

using KeyAccessibilityTest = testing::ShellTest;

// The toolkit reports the focus on the list as a whole when it gets it; a
// screen reader would read that and not the line. The line comes last.
TEST_F(KeyAccessibilityTest, DownIntoTheListReportsTheFocusOnTheLineLast) {
  InstallAccessibility();
  ASSERT_TRUE(AssistiveTechnologyListens());
  MainWindow* main = OpenMain();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(testing::AddNumberedLines(*main->List(), 3));
  main->List()->SelectItem(1);
  main->KeywordBox()->setFocus();
  const EventLog events;
  QTest::keyClick(main->KeywordBox(), Qt::Key_Down);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto focus = events.Of(QAccessible::Focus);
        return !focus.empty() && focus.back().object == main->List() && focus.back().child == 1;
      },
      10000));
  const auto focus = events.Of(QAccessible::Focus);
  EXPECT_EQ(focus.back().name, QStringLiteral("2     title2"));
  // Each line the arrows reach is reported with its number.
  QTest::keyClick(main->List(), Qt::Key_Up);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto after = events.Of(QAccessible::Focus);
        return after.size() > focus.size() && after.back().name == QStringLiteral("1     title1");
      },
      10000));
}

}  // namespace
}  // namespace qingyou
