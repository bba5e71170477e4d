/*
 * Helpers for tests that run the program's own search against a scripted loopback site. SearchSite
 * passes each connection to its answer function, with the request's decoded key and the server's
 * origin. PageFor builds result pages for such answers, and Drip sends a response slowly in parts.
 * SiteShellTest opens a fresh Program aimed at the site, types a keyword and clicks search, then
 * waits for the busy cursor to go. TearDown destroys the program first, then processes deferred
 * deletes.
 */
#include "tests/app/searching/searchsite.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string_view>
#include <thread>
#include <utility>

#include "tests/app/apptestsupport.h"
#include "tests/support/busycursor.h"
#include "tests/support/resultpage.h"
#include "tests/support/waituntil.h"

namespace qingyou::testing {
namespace {

// The key of a search request: what stands between "key=" and "&", with
// its percent escapes undone (the program escapes every byte).
std::string KeyOf(const std::string& request) {
  const std::size_t from = request.find("key=");
  if (from == std::string::npos) return {};
  // With no '&', find gives npos and the length wraps, so substr takes the rest of the request;
  // "key=a%20b&x" gives "a%20b".
  const std::string escaped = request.substr(from + 4, request.find('&', from) - from - 4);
  std::string key;
  for (std::size_t at = 0; at < escaped.size(); ++at) {
    // Only an escape with two characters after it is decoded ("%41b" gives "Ab"); a '%' near the
    // end is copied as it stands.
    if (escaped[at] == '%' && at + 2 < escaped.size()) {
      key += static_cast<char>(std::stoi(escaped.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      key += escaped[at];
    }
  }
  return key;
}

}  // namespace

std::string PageFor(const std::string& origin, const std::string& key, int count) {
  std::string rows;
  for (int i = 1; i <= count; ++i) {
    rows += SongRow(origin, std::to_string(100 + i), key + " song " + std::to_string(i));
  }
  return ResultPage(rows);
}

bool Drip(Connection& connection, const std::string& response, int pieces,
          std::chrono::milliseconds span) {
  // Rounds up so the parts cover the whole response: 10 bytes in 3 pieces gives steps of 4, sent
  // as 4, 4 and 2.
  const std::size_t step =
      (response.size() + static_cast<std::size_t>(pieces) - 1) / static_cast<std::size_t>(pieces);
  for (std::size_t at = 0; at < response.size(); at += step) {
    if (!connection.Send(std::string_view(response).substr(at, step))) return false;
    std::this_thread::sleep_for(span / pieces);
  }
  return true;
}

SearchSite::SearchSite(Answer answer)
    : answer_(std::move(answer)), server_([this](Connection& connection) {
        // answer_ is declared before server_, so it is already built when the server can call it.
        answer_(connection, KeyOf(connection.request()), server_.Origin());
      }) {}

void SiteShellTest::TearDown() {
  // The program goes first, so deletions its teardown defers are handled before the next test.
  program_.reset();
  ProcessDeferredDeletes();
}

MainWindow* SiteShellTest::Open(const SearchSite& site, std::function<bool()> warmStep) {
  ProgramOptions options;
  options.site = SongSite{Text::FromBytes(site.Origin())};
  options.makeStrip = FakeStripFactory();
  // Stand-in strips and no engine: the warm-up only where a test watches it.
  options.warmUp = static_cast<bool>(warmStep);
  options.warmStep = std::move(warmStep);
  program_ = std::make_unique<Program>(options);
  EXPECT_TRUE(program_->Windows().OpenMain());
  MainWindow* main = program_->Main();
  if (main != nullptr) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
  }
  return main;
}

void SiteShellTest::Click(MainWindow& main, const QString& keyword) {
  main.KeywordBox()->setText(keyword);
  QTest::mouseClick(main.SearchButton(), Qt::LeftButton);
}

bool SiteShellTest::WaitForSearchEnd(const MainWindow& main) {
  return WaitUntil([&main] { return !ShowsBusyCursor(main); }, kSearchLimitMs);
}

}  // namespace qingyou::testing
