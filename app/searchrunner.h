#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "search/fetchcancel.h"
#include "search/resultlist.h"
#include "text/text.h"

class QSocketNotifier;

namespace qingyou {

// Runs the search button's work on worker threads, so that the windows keep
// answering while a page is fetched and cut. Lives on the GUI thread.
class SearchRunner final : public QObject {
  Q_OBJECT

 public:
  // Runs on a worker thread: fills `list` (empty, of its own) for `keyword`
  // and returns soon after `cancel` is cancelled.
  using Work = std::function<void(const Text& keyword, ResultList& list, FetchCancel& cancel)>;

  explicit SearchRunner(Work work, QObject* parent = nullptr);
  // Cancels every search and waits until its thread has ended. A fatal error
  // raised on one of them meanwhile is shown here.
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
  // Worker threads not yet joined: the running search and cancelled ones
  // that are still winding down.
  [[nodiscard]] int ThreadCount() const { return static_cast<int>(jobs_.size()); }

 signals:
  void busyChanged(bool busy);
  // The latest search has ended and its lines are in its list.
  void filled();

 private:
  struct Job;

  // Takes in the lines of every search whose worker has posted them; only
  // the latest search's reach its list.
  Q_INVOKABLE void CollectEnded();
  // From a worker: makes the GUI thread run CollectEnded soon.
  void WakeGuiThread();
  void WaitForAll();

  Work work_;
  std::list<std::unique_ptr<Job>> jobs_;
  Job* latest_ = nullptr;
  ResultList* target_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ended_;
  // Written by workers, read by the GUI thread's notifier; -1 when no
  // eventfd could be had (the toolkit's event queue wakes it then).
  int wakeFd_ = -1;
  QSocketNotifier* wakeNotifier_ = nullptr;
};

}  // namespace qingyou
