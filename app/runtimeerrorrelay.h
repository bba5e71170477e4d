#pragma once

namespace qingyou {

// Makes fatal run-time errors show MakeRuntimeErrorBox and wait for the user
// before the process ends. Without a QApplication (before it exists or after
// it has gone) the error goes to the reporter that was installed before. An
// error raised on another thread is shown by the GUI thread, as soon as it is
// back in the event loop or calls ShowRelayedRuntimeError; the raising thread
// waits for that.
void InstallRuntimeErrorBox();

// On the GUI thread: shows the box of an error raised on another thread, if
// one waits, and ends the process with -1 once it is dismissed. A GUI thread
// that waits for other threads calls it while it waits. Returns at once when
// no error waits.
void ShowRelayedRuntimeError();

}  // namespace qingyou
