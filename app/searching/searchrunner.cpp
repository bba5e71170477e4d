#include "app/searching/searchrunner.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "app/runtimeerrorrelay.h"
#include "search/vectorresultlist.h"
#include "text/runtimeerror.h"

namespace qingyou {

struct SearchRunner::Job {
  Text keyword;
  FetchCancel cancel;
  // Written by the worker under the runner's mutex, together with `posted`;
  // read by the GUI thread once `posted` is set.
  VectorResultList lines;
  bool posted = false;
};

struct SearchRunner::Worker {
  enum class State { Searching, Waiting, Ended };
  std::thread thread;  // the GUI thread's alone
  State state = State::Searching;
  Job* next = nullptr;  // handed over by Start while Waiting
};

SearchRunner::SearchRunner(Work work, QObject* parent)
    : QObject(parent), work_(std::move(work)), wakeFd_(0, EFD_CLOEXEC | EFD_NONBLOCK) {
  if (!wakeFd_.valid()) RaiseRuntimeError(kErrorOutOfMemory, Text());
  wakeNotifier_ = new QSocketNotifier(wakeFd_.get(), QSocketNotifier::Read, this);
  connect(wakeNotifier_, &QSocketNotifier::activated, this, [this] {
    std::uint64_t count = 0;
    (void)::read(wakeFd_.get(), &count, sizeof count);
    CollectEnded();
  });
}

SearchRunner::~SearchRunner() {
  for (const auto& job : jobs_) job->cancel.Cancel();
  WaitForAll();
  // Off before the descriptor closes with its handle, so that nothing polls
  // a number the process may reuse.
  wakeNotifier_->setEnabled(false);
}

int SearchRunner::ThreadCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(workers_.size());
}

void SearchRunner::WakeGuiThread() const {
  // A plain write, no toolkit call: that would make the toolkit adopt this
  // thread, and tearing that down as the thread ends costs the join
  // milliseconds. It fails only when the count is full, and then a wake is
  // pending anyway.
  const std::uint64_t one = 1;
  (void)::write(wakeFd_.get(), &one, sizeof one);
}

void SearchRunner::Start(const Text& keyword, ResultList& list) {
  const bool wasBusy = Busy();
  if (latest_ != nullptr) latest_->cancel.Cancel();
  latest_ = nullptr;
  list.ClearItems();
  target_ = &list;

  auto job = std::make_unique<Job>();
  job->keyword = keyword;
  Job* started = job.get();
  jobs_.push_back(std::move(job));
  latest_ = started;
  Worker* fresh = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (Worker* waiting = std::exchange(waiting_, nullptr)) {
      waiting->next = started;
      waiting->state = Worker::State::Searching;
      lock.unlock();
      handOver_.notify_all();
    } else {
      fresh = &workers_.emplace_back();
    }
  }
  if (fresh != nullptr) {
    fresh->thread = std::thread([this, fresh, started] { RunWorker(fresh, started); });
  }
  if (!wasBusy) emit busyChanged(true);
}

void SearchRunner::RunWorker(Worker* self, Job* job) {
  for (;;) {
    VectorResultList lines;
    try {
      work_(job->keyword, lines, job->cancel);
    } catch (const std::bad_alloc&) {
      RaiseRuntimeError(kErrorOutOfMemory, Text());
    }
    std::unique_lock lock(mutex_);
    job->lines = std::move(lines);
    job->posted = true;
    // Waiting before the GUI thread hears of the lines, so that the search
    // it starts next is handed to this worker.
    const bool waits = !stopping_ && waiting_ == nullptr;
    if (waits) {
      self->state = Worker::State::Waiting;
      waiting_ = self;
    } else {
      self->state = Worker::State::Ended;
    }
    lock.unlock();
    // From here on the job is the GUI thread's. Nothing made on this thread
    // travels with the wake: the lines go through the mutex, which
    // ThreadSanitizer sees.
    WakeGuiThread();
    // A search may be handed over the moment the lock is let go: whether
    // this worker waits was settled above, not by its state now.
    if (waits) {
      lock.lock();
      handOver_.wait(lock, [this, self] { return self->next != nullptr || stopping_; });
      // A search handed over as the runner stops is cancelled already; it
      // still gets its run, so that it ends like any other.
      if (self->next != nullptr) {
        job = std::exchange(self->next, nullptr);
        continue;
      }
      waiting_ = nullptr;
      self->state = Worker::State::Ended;
      lock.unlock();
      WakeGuiThread();
    }
    break;
  }
  ended_.notify_all();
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
  std::vector<std::thread> finished;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& job : jobs_) {
      if (job->posted) posted.push_back(job.get());
    }
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->state == Worker::State::Ended) {
        finished.push_back(std::move(it->thread));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Each is past its last use of the runner; a join waits for its last few
  // instructions at most.
  for (std::thread& thread : finished) thread.join();
  for (Job* job : posted) {
    if (job == latest_) {
      latest_ = nullptr;
      ResultList* target = std::exchange(target_, nullptr);
      target->AddItems(job->lines.TakeItems());
      emit busyChanged(false);
      emit filled();
    }
    jobs_.remove_if([job](const std::unique_ptr<Job>& held) { return held.get() == job; });
  }
}

void SearchRunner::WaitForAll() {
  using namespace std::chrono_literals;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  handOver_.notify_all();
  const auto allEnded = [this] {
    return std::all_of(workers_.begin(), workers_.end(),
                       [](const Worker& worker) { return worker.state == Worker::State::Ended; });
  };
  // A worker that raises a fatal error waits for this thread to show it; the
  // wait looks for one now and then instead of waiting for that worker forever.
  while (!ended_.wait_for(lock, 20ms, allEnded)) {
    lock.unlock();
    ShowRelayedRuntimeError();
    lock.lock();
  }
  std::list<Worker> workers = std::move(workers_);
  workers_.clear();
  lock.unlock();
  for (Worker& worker : workers) worker.thread.join();
  jobs_.clear();
}

}  // namespace qingyou
