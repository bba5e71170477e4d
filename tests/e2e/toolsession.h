#pragma once

#include <memory>

#include "app/program.h"
#include "app/windows/mainwindow.h"
#include "tests/e2e/siteprocess.h"
#include "tests/e2e/soundmonitor.h"

namespace qingyou::testing {

// What the measuring and screenshot tools start from: the bundled site on a
// free port, a recording of the null sink, and the program's windows pointed
// at that site with the main window on screen.
class ToolSession {
 public:
  // False, after printing why on standard error, when any part fails.
  // `options` are the windows' but for the site, which is this session's.
  bool Start(ProgramOptions options = {});

  [[nodiscard]] SiteProcess& Site() { return site_; }
  [[nodiscard]] SoundMonitor& Monitor() { return monitor_; }
  [[nodiscard]] Program& Windows() { return *program_; }
  [[nodiscard]] MainWindow& Main() { return *program_->Main(); }

 private:
  // Destroyed in reverse: the windows go before the recording and the site.
  SiteProcess site_;
  SoundMonitor monitor_;
  std::unique_ptr<Program> program_;
};

}  // namespace qingyou::testing
