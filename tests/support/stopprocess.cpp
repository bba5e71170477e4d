#include "tests/support/stopprocess.h"

namespace qingyou::testing {

bool StopProcess(QProcess& process, int graceMs) {
  if (process.state() == QProcess::NotRunning) return true;
  process.terminate();
  if (process.waitForFinished(graceMs)) return true;
  process.kill();
  // An end noticed between the two waits makes the second one say false.
  return process.waitForFinished(graceMs) || process.state() == QProcess::NotRunning;
}

}  // namespace qingyou::testing
