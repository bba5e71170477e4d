#pragma once

#include <QProcess>

namespace qingyou::testing {

// Ends `process` as a well-behaved parent does: TERM, up to `graceMs` for it
// to end, then KILL and up to `graceMs` more to reap it. Whether it has
// ended; true at once when it was not running.
bool StopProcess(QProcess& process, int graceMs);

}  // namespace qingyou::testing
