#include "app/searchrunner.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <utility>

#include "app/messageboxes.h"
#include "search/vectorresultlist.h"
#include "text/runtimeerror.h"

namespace qingyou {

struct SearchRunner::Job {
  FetchCancel cancel;
  std::thread thread;
  bool ended = false;  // guarded by the runner's mutex
};

struct SearchRunner::Lines {
  VectorResultList list;
};

SearchRunner::SearchRunner(Work work, QObject* parent) : QObject(parent), work_(std::move(work)) {}

SearchRunner::~SearchRunner() {
  for (const auto& job : jobs_) job->cancel.Cancel();
  WaitForAll();
}

void SearchRunner::Start(const Text& keyword, ResultList& list) {
  const bool wasBusy = Busy();
  if (latest_ != nullptr) latest_->cancel.Cancel();
  latest_ = nullptr;
  list.ClearItems();
  target_ = &list;

  auto job = std::make_unique<Job>();
  Job* started = job.get();
  jobs_.push_back(std::move(job));
  latest_ = started;
  started->thread = std::thread([this, started, keyword, work = work_] {
    auto lines = std::make_shared<Lines>();
    try {
      work(keyword, lines->list, started->cancel);
    } catch (const std::bad_alloc&) {
      RaiseRuntimeError(kErrorOutOfMemory, Text());
    }
    // Posted before the job counts as ended: a runner that is going away
    // waits for `ended`, and its pending calls go with it.
    QMetaObject::invokeMethod(
        this, [this, started, lines] { Finish(started, *lines); }, Qt::QueuedConnection);
    {
      const std::lock_guard lock(mutex_);
      started->ended = true;
    }
    ended_.notify_all();
  });
  if (!wasBusy) emit busyChanged(true);
}

void SearchRunner::Cancel() {
  if (latest_ == nullptr) return;
  latest_->cancel.Cancel();
  latest_ = nullptr;
  target_ = nullptr;
  emit busyChanged(false);
}

void SearchRunner::Finish(Job* job, Lines& lines) {
  const bool latest = job == latest_;
  Join(job);
  if (!latest) return;
  latest_ = nullptr;
  ResultList* target = std::exchange(target_, nullptr);
  for (const VectorResultList::Item& item : lines.list.items()) {
    target->AddItem(item.display, item.value);
  }
  emit busyChanged(false);
  emit filled();
}

void SearchRunner::Join(Job* job) {
  // The worker posted its lines just before it ended; joining waits for the
  // last few instructions at most.
  job->thread.join();
  jobs_.remove_if([job](const std::unique_ptr<Job>& held) { return held.get() == job; });
}

void SearchRunner::WaitForAll() {
  using namespace std::chrono_literals;
  std::unique_lock lock(mutex_);
  const auto allEnded = [this] {
    return std::all_of(jobs_.begin(), jobs_.end(),
                       [](const std::unique_ptr<Job>& job) { return job->ended; });
  };
  // A worker that raises a fatal error waits for this thread to show it; the
  // wait looks for one now and then instead of waiting for that worker forever.
  while (!ended_.wait_for(lock, 20ms, allEnded)) {
    lock.unlock();
    ShowRelayedRuntimeError();
    lock.lock();
  }
  lock.unlock();
  for (const auto& job : jobs_) job->thread.join();
  jobs_.clear();
}

}  // namespace qingyou
