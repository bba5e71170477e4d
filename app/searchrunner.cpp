#include "app/searchrunner.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "app/messageboxes.h"
#include "search/vectorresultlist.h"
#include "text/runtimeerror.h"

namespace qingyou {

struct SearchRunner::Job {
  FetchCancel cancel;
  std::thread thread;
  // Written by the worker under the runner's mutex; read by the GUI thread
  // once it has joined the worker.
  VectorResultList lines;
  bool posted = false;  // its lines are in, the GUI thread has been told
  bool ended = false;   // it touches the runner no more
};

SearchRunner::SearchRunner(Work work, QObject* parent)
    : QObject(parent), work_(std::move(work)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_ >= 0) {
    auto* notifier = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      std::uint64_t count = 0;
      (void)::read(wakeFd_, &count, sizeof count);
      CollectEnded();
    });
    wakeNotifier_ = notifier;
  }
}

SearchRunner::~SearchRunner() {
  for (const auto& job : jobs_) job->cancel.Cancel();
  WaitForAll();
  if (wakeNotifier_ != nullptr) wakeNotifier_->setEnabled(false);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SearchRunner::WakeGuiThread() {
  // A plain write: a toolkit call here would make the toolkit adopt this
  // short-lived thread, and tearing that down as the thread ends costs the
  // join milliseconds.
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) return;
  }
  QMetaObject::invokeMethod(this, "CollectEnded", Qt::QueuedConnection);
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
    VectorResultList lines;
    try {
      work(keyword, lines, started->cancel);
    } catch (const std::bad_alloc&) {
      RaiseRuntimeError(kErrorOutOfMemory, Text());
    }
    {
      const std::lock_guard lock(mutex_);
      started->lines = std::move(lines);
      started->posted = true;
    }
    // Nothing made on this thread travels with the wake: the lines go
    // through the mutex and the join, which ThreadSanitizer sees.
    WakeGuiThread();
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

void SearchRunner::CollectEnded() {
  std::vector<Job*> posted;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& job : jobs_) {
      if (job->posted) posted.push_back(job.get());
    }
  }
  for (Job* job : posted) {
    // The worker is past its last use of the lines; the join waits for its
    // last few instructions at most.
    job->thread.join();
    if (job == latest_) {
      latest_ = nullptr;
      ResultList* target = std::exchange(target_, nullptr);
      for (const VectorResultList::Item& item : job->lines.items()) {
        target->AddItem(item.display, item.value);
      }
      emit busyChanged(false);
      emit filled();
    }
    jobs_.remove_if([job](const std::unique_ptr<Job>& held) { return held.get() == job; });
  }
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
