// What the program tells assistive technology as things change. Events only
// flow while something listens, so these tests run on a virtual display with
// the desktop's accessibility bus up, as a screen reader's session has it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QProcess>
#include <string>
#include <utility>
#include <vector>

#include "app/accessibility.h"
#include "app/mainwindow.h"
#include "app/resultlistview.h"
#include "tests/app/searchsite.h"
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

  [[nodiscard]] int Count(const QObject* object, QAccessible::Event type) const {
    int count = 0;
    for (const auto& [from, seen] : events_) count += from == object && seen == type ? 1 : 0;
    return count;
  }

 private:
  static void Record(QAccessibleEvent* event) {
    if (log_ != nullptr) log_->events_.emplace_back(event->object(), event->type());
  }

  static inline EventLog* log_ = nullptr;
  QAccessible::UpdateHandler previous_ = nullptr;
  std::vector<std::pair<const QObject*, QAccessible::Event>> events_;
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
  for (const auto& [keyword, lines] : {std::pair{"four", 4}, std::pair{"none", 0}}) {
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
  }
}

}  // namespace
}  // namespace qingyou
