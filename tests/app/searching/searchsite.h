#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/windows/mainwindow.h"
#include "tests/support/scopedenv.h"
#include "tests/support/scriptedserver.h"

namespace qingyou::testing {

// Long enough for any search against a loopback site on a loaded machine.
inline constexpr int kSearchLimitMs = 20'000;

// A result page for `key` listing `count` songs titled "<key> song <i>",
// with ids 100 + i.
[[nodiscard]] std::string PageFor(const std::string& origin, const std::string& key, int count);

// Sends `response` in `pieces` parts spread over `span`; false once the
// client has gone.
bool Drip(Connection& connection, const std::string& response, int pieces,
          std::chrono::milliseconds span);

// A song site on loopback whose search page `answer` serves, one connection
// at a time, given the request's key (its percent escapes undone) and the
// site's origin.
class SearchSite {
 public:
  using Answer = std::function<void(Connection& connection, const std::string& key,
                                    const std::string& origin)>;

  explicit SearchSite(Answer answer);

  [[nodiscard]] std::string Origin() const { return server_.Origin(); }
  [[nodiscard]] std::size_t RequestCount() const { return server_.Requests().size(); }

 private:
  Answer answer_;
  ScriptedServer server_;
};

// A program on stand-in strips whose search is the program's own, against a
// loopback site.
class SiteShellTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Opens the main window of a new program searching `site`; with `warmStep`,
  // the warm-up runs and each of its engine steps is `warmStep`.
  MainWindow* Open(const SearchSite& site, std::function<bool()> warmStep = {});

  // Types `keyword` and clicks the search button.
  static void Click(MainWindow& main, const QString& keyword);

  // Whether the search ended (the busy cursor went) within kSearchLimitMs.
  static bool WaitForSearchEnd(const MainWindow& main);

  ProxylessEnvironment proxyless_;
  std::unique_ptr<Program> program_;
};

}  // namespace qingyou::testing
