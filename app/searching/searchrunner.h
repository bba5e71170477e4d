#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "app/searching/eventfdhandle.h"
#include "search/fetchcancel.h"
#include "search/resultlist.h"
#include "text/text.h"

class QSocketNotifier;

namespace qingyou {

// Runs the search button's work on worker threads, so that the windows keep
// answering while a page is fetched and cut. Lives on the GUI thread.
//
// A worker that has finished its search waits for the next one, so a search
// normally starts on a thread that is already there: a new thread has to
// find a core of its own first, which on a busy machine costs more than the
// whole fetch from a nearby server. A search started while no worker waits
// (the one there is still busy with a replaced search, say) gets a thread of
// its own; one waiting worker at most is kept.
//
// A worker's life, each step under the runner's mutex:
//   Searching  runs its search; then posts the lines and wakes the GUI
//              thread, and becomes Waiting if no other worker waits and
//              the runner is not stopping, else Ended.
//   Waiting    the one waiting worker; Start hands it the next search
//              (back to Searching), or the runner stops (Ended).
//   Ended      touches the runner no more and has woken the GUI thread,
//              which joins it and forgets it.
// Workers wake the GUI thread one way only: a write to an eventfd that the
// GUI thread watches.
class SearchRunner final : public QObject {
  Q_OBJECT

 public:
  // Runs on a worker thread: fills `list` (empty, of its own) for `keyword`
  // and returns soon after `cancel` is cancelled.
  using Work = std::function<void(const Text& keyword, ResultList& list, FetchCancel& cancel)>;

  // Without a file descriptor for the eventfd to wake the GUI thread by,
  // the fatal run-time error of exhausted memory.
  explicit SearchRunner(Work work, QObject* parent = nullptr);
  // Cancels every search and waits until every worker has ended. A fatal
  // error raised on one of them meanwhile is shown here.
  ~SearchRunner() override;
  SearchRunner(const SearchRunner&) = delete;
  SearchRunner& operator=(const SearchRunner&) = delete;

  // Empties `list` at once and starts the search for `keyword`. When it ends,
  // unless Start or Cancel was called again meanwhile, all its lines are added
  // to `list` in one go, in order. A search still running is cancelled, and
  // no line of it ever reaches a list. `list` must outlive the search or the
  // next Cancel.
  void Start(const Text& keyword, ResultList& list);
  // Cancels the running search, if any, without waiting for its thread.
  void Cancel();

  // From Start until its lines are in, or until it is cancelled.
  [[nodiscard]] bool Busy() const { return latest_ != nullptr; }
  // Searches not yet taken back from their workers: the running one and
  // cancelled ones that are still winding down. A worker waiting for the
  // next search has none.
  [[nodiscard]] int SearchesInFlight() const { return static_cast<int>(jobs_.size()); }
  // Worker threads not yet joined, waiting ones included.
  [[nodiscard]] int ThreadCount() const;

 signals:
  void busyChanged(bool busy);
  // The latest search has ended and its lines are in its list.
  void filled();

 private:
  struct Job;
  struct Worker;

  // Runs `job`, then the searches handed to it while it waits, until it is
  // not needed any more.
  void RunWorker(Worker* self, Job* job);
  // Takes in the lines of every search whose worker has posted them; only
  // the latest search's reach its list. Joins the workers that have ended.
  void CollectEnded();
  // From a worker: makes the GUI thread run CollectEnded soon.
  void WakeGuiThread() const;
  void WaitForAll();

  Work work_;
  // Owned by the GUI thread; a worker touches its job only until it posts.
  std::list<std::unique_ptr<Job>> jobs_;
  Job* latest_ = nullptr;
  ResultList* target_ = nullptr;

  // Guards what follows, every worker's state and next search, and every
  // job's lines and `posted`.
  mutable std::mutex mutex_;
  std::list<Worker> workers_;
  Worker* waiting_ = nullptr;  // the one Waiting worker, if any
  bool stopping_ = false;
  std::condition_variable handOver_;  // a search handed over, or stopping
  std::condition_variable ended_;     // a worker has Ended

  // Written by workers, read by the GUI thread's notifier.
  EventFdHandle wakeFd_;
  QSocketNotifier* wakeNotifier_ = nullptr;
};

}  // namespace qingyou
