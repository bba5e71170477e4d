/*
 * Serves HTTP connections from one loop thread, with worker threads that build the answers. Run
 * polls a stop eventfd, an answered eventfd, the listening socket and each connection, and Advance
 * moves each connection through reading, answering, writing and lingering. A whole head is queued
 * in jobs_ under jobsMutex_; a worker calls Answer, pushes the connection onto answered_ under
 * answeredMutex_ and signals answeredEvent_, and the loop then starts writing it. While a
 * connection is answering only its worker touches it; only the loop thread changes phases or frees
 * connections.
 */
#include "site/requestloop.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include "site/requesthead.h"

namespace qingyou::site {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;

// After accept() runs out of descriptors with nothing to close, accepting
// rests this long instead of spinning.
constexpr std::chrono::milliseconds kAcceptPause{100};

UniqueFd MakeEvent() {
  // Non-blocking, so Clear on a zero counter returns at once instead of stalling the loop.
  UniqueFd event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!event.Valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
  return event;
}

void Signal(int event) {
  const std::uint64_t one = 1;
  // Only fails when the counter is full, and then it is readable anyway.
  [[maybe_unused]] const ssize_t written = write(event, &one, sizeof one);
}

// One read returns the counter and resets it to zero, so many Signals before a poll wake the loop
// once.
void Clear(int event) {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(event, &count, sizeof count);
}

}  // namespace

struct RequestLoop::Connection {
  enum class Phase {
    kReading,    // waiting for a whole head (unread bytes may already hold one)
    kAnswering,  // a worker owns it
    kWriting,    // the answer is going out
    kLingering,  // the last answer went out; reading what the client still sends
    kClosed,
  };

  explicit Connection(int socket, Clock::time_point now) : fd(socket), since(now) {}

  UniqueFd fd;
  Phase phase = Phase::kReading;
  Clock::time_point since;     // start of the current wait, write or linger
  Clock::time_point progress;  // last byte written
  std::string in;              // received, not yet answered
  // Lets HeadLength skip bytes already searched; Answer resets it after removing a head.
  std::size_t scanned = 0;     // bytes of `in` known to hold no blank line
  bool peerDone = false;       // the client will send no more
  std::string out;
  std::size_t sent = 0;
  bool closeAfter = false;
  bool abandoned = false;  // the answer failed: close without one
  std::size_t answered = 0;
  std::size_t lingered = 0;
};

RequestLoop::RequestLoop(LoopLimits limits, Answerer answer, Refusal refuse)
    : limits_(limits),
      answer_(std::move(answer)),
      refuse_(std::move(refuse)),
      stopEvent_(MakeEvent()),
      answeredEvent_(MakeEvent()) {}

RequestLoop::~RequestLoop() = default;

void RequestLoop::Stop() {
  Signal(stopEvent_.Get());
}

void RequestLoop::Work() {
  for (;;) {
    Connection* connection = nullptr;
    {
      std::unique_lock lock(jobsMutex_);
      // A stop wins over queued jobs, which Run then drops.
      jobsChanged_.wait(lock, [this] { return workersStop_ || !jobs_.empty(); });
      if (workersStop_) return;
      connection = jobs_.front();
      jobs_.pop_front();
    }
    // Runs without a lock: the connection is in kAnswering, which the loop thread leaves alone.
    Answer(*connection);
    {
      std::lock_guard lock(answeredMutex_);
      answered_.push_back(connection);
    }
    Signal(answeredEvent_.Get());
  }
}

void RequestLoop::Answer(Connection& connection) {
  // Advance queues only a connection whose `in` holds a whole head, so this is never npos; bytes
  // after it, a pipelined request, stay in `in`.
  const std::size_t length = HeadLength(connection.in);
  const std::string head = connection.in.substr(0, length);
  connection.in.erase(0, length);
  connection.scanned = 0;
  connection.answered += 1;
  // With maxRequestsPerConnection 100, the hundredth answer is marked last and closes the
  // connection.
  const bool last = connection.answered >= limits_.maxRequestsPerConnection;
  connection.out.clear();
  connection.sent = 0;
  try {
    // A false return also closes after this answer; an exception sets abandoned instead, and the
    // loop closes without sending anything.
    connection.closeAfter = !answer_(head, last, connection.fd.Get(), connection.out) || last;
  } catch (...) {
    connection.abandoned = true;
  }
}

bool RequestLoop::Run(int listening) {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(jobsMutex_);
    // The end of Run leaves workersStop_ true, so it is cleared before workers start waiting.
    workersStop_ = false;
  }
  for (unsigned i = 0; i < std::max(1u, limits_.workers); ++i)
    workers.emplace_back([this] { Work(); });

  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<pollfd> polled;
  std::vector<Connection*> polledConnections;
  Clock::time_point acceptPausedUntil{};
  bool failed = false;
  while (!failed) {
    Clock::time_point now = Clock::now();
    {
      std::vector<Connection*> back;
      {
        std::lock_guard lock(answeredMutex_);
        // Swapping takes every answered connection while holding the lock only for the swap.
        back.swap(answered_);
      }
      for (Connection* connection : back) {
        // Write deadlines count from this moment, not from when the head arrived.
        connection->phase =
            connection->abandoned ? Connection::Phase::kClosed : Connection::Phase::kWriting;
        connection->since = connection->progress = now;
      }
    }
    for (const auto& connection : connections) Advance(*connection, now);
    // Erasing frees the Connection; one in kAnswering is never kClosed, so no worker holds a freed
    // one.
    std::erase_if(connections,
                  [](const auto& c) { return c->phase == Connection::Phase::kClosed; });

    polled.clear();
    polledConnections.clear();
    // Slots 0, 1 and 2 are fixed; connection i sits at i+3, matching polledConnections.
    polled.push_back({stopEvent_.Get(), POLLIN, 0});
    polled.push_back({answeredEvent_.Get(), POLLIN, 0});
    const bool accepting = now >= acceptPausedUntil;
    // poll ignores a negative descriptor, so accepting pauses while the slot keeps index 2.
    polled.push_back({accepting ? listening : -1, POLLIN, 0});
    Clock::time_point wake = accepting ? Clock::time_point::max() : acceptPausedUntil;
    for (const auto& connection : connections) {
      short events = 0;
      switch (connection->phase) {
        case Connection::Phase::kReading:
          // Held back while a whole head waits for its turn (pipelining).
          if (HeadLength(connection->in, connection->scanned) == std::string::npos) events = POLLIN;
          break;
        case Connection::Phase::kWriting:
          events = POLLOUT;
          break;
        case Connection::Phase::kLingering:
          events = POLLIN;
          break;
        case Connection::Phase::kAnswering:
        case Connection::Phase::kClosed:
          continue;
      }
      polled.push_back({connection->fd.Get(), events, 0});
      polledConnections.push_back(connection.get());
      wake = std::min(wake, DeadlineOf(*connection));
    }
    int timeout = -1;
    if (wake != Clock::time_point::max()) {
      // Rounding up keeps the loop from waking just before a deadline and spinning: 2.3 ms left
      // gives 3; a past deadline gives 0, and no wait exceeds a minute.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
    }
    if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
      failed = true;
      break;
    }
    // A stop ends the loop before anything more is read or accepted.
    if (polled[0].revents != 0) break;
    // Only clears; answered connections are collected at the top of the next turn.
    if (polled[1].revents != 0) Clear(answeredEvent_.Get());
    now = Clock::now();
    for (std::size_t i = 0; i < polledConnections.size(); ++i) {
      Connection& connection = *polledConnections[i];
      const short revents = polled[i + 3].revents;
      if (revents == 0) continue;
      // POLLOUT only woke the loop; Advance does the writing at the top of the next turn.
      if (connection.phase == Connection::Phase::kWriting) continue;  // Advance writes
      OnReadable(connection);
    }
    if (polled[2].revents != 0) Accept(listening, connections, now, failed, acceptPausedUntil);
  }

  {
    std::lock_guard lock(jobsMutex_);
    workersStop_ = true;
    // Queued jobs are dropped; each worker finishes its current Answer, then exits.
    jobs_.clear();
  }
  jobsChanged_.notify_all();
  for (std::thread& worker : workers) worker.join();
  {
    std::lock_guard lock(answeredMutex_);
    answered_.clear();
  }
  return !failed;
}

void RequestLoop::Accept(int listening, std::vector<std::unique_ptr<Connection>>& connections,
                         Clock::time_point now, bool& failed, Clock::time_point& pausedUntil) {
  // The connection that has waited longest on its client, if any may go.
  const auto longestWaiting = [&connections]() -> Connection* {
    Connection* oldest = nullptr;
    for (const auto& c : connections) {
      if (c->phase == Connection::Phase::kAnswering || c->phase == Connection::Phase::kClosed) {
        continue;
      }
      if (oldest == nullptr || c->since < oldest->since) oldest = c.get();
    }
    return oldest;
  };
  for (;;) {
    const int socket = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
      // Out of descriptors or memory: closing the longest-waiting connection frees one and accept
      // is retried; with none to close, accepting pauses for kAcceptPause.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        Connection* victim = longestWaiting();
        if (victim == nullptr) {
          pausedUntil = now + kAcceptPause;
          return;
        }
        victim->fd.Reset();
        victim->phase = Connection::Phase::kClosed;
        std::erase_if(connections,
                      [](const auto& c) { return c->phase == Connection::Phase::kClosed; });
        continue;
      }
      // Any other accept error ends Run with failure.
      failed = true;
      return;
    }
    const int on = 1;
    // Sends each answer at once rather than waiting to fill a segment.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_unique<Connection>(socket, now);
    // At the limit the newcomer replaces the longest-waiting connection; when all are answering,
    // the newcomer is dropped.
    if (connections.size() >= limits_.maxConnections) {
      Connection* victim = longestWaiting();
      if (victim == nullptr) continue;  // every one is being answered: this one waits no turn
      victim->fd.Reset();
      victim->phase = Connection::Phase::kClosed;
      std::erase_if(connections,
                    [](const auto& c) { return c->phase == Connection::Phase::kClosed; });
    }
    connections.push_back(std::move(connection));
  }
}

void RequestLoop::OnReadable(Connection& connection) {
  char scrap[kReadChunk];
  // After the last answer, incoming bytes are read and discarded; end of stream, an error or more
  // than lingerBytes closes.
  if (connection.phase == Connection::Phase::kLingering) {
    const ssize_t got = recv(connection.fd.Get(), scrap, sizeof scrap, 0);
    if (got > 0) {
      connection.lingered += static_cast<std::size_t>(got);
      if (connection.lingered > limits_.lingerBytes) connection.phase = Connection::Phase::kClosed;
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      connection.phase = Connection::Phase::kClosed;
    }
    return;
  }
  if (connection.phase != Connection::Phase::kReading) return;
  // One byte past the limit tells an oversized head from a full one.
  const std::size_t room =
      limits_.maxHeadBytes + 1 - std::min(connection.in.size(), limits_.maxHeadBytes + 1);
  if (room == 0) return;
  const ssize_t got = recv(connection.fd.Get(), scrap, std::min(room, sizeof scrap), 0);
  if (got > 0) {
    connection.in.append(scrap, static_cast<std::size_t>(got));
  } else if (got == 0) {
    // Heads already held are still answered before Advance closes the connection.
    connection.peerDone = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    connection.phase = Connection::Phase::kClosed;
  }
}

RequestLoop::Clock::time_point RequestLoop::DeadlineOf(const Connection& connection) const {
  switch (connection.phase) {
    case Connection::Phase::kReading:
      // An empty buffer waits idleTimeout between requests; a head already begun gets headTimeout
      // from the same start.
      return connection.since + (connection.in.empty() ? limits_.idleTimeout : limits_.headTimeout);
    case Connection::Phase::kWriting:
      // Whichever comes first: writeStall after the last byte sent, or writeTimeout after writing
      // began.
      return std::min(connection.progress + limits_.writeStall,
                      connection.since + limits_.writeTimeout);
    case Connection::Phase::kLingering:
      return connection.since + limits_.lingerTimeout;
    case Connection::Phase::kAnswering:
    case Connection::Phase::kClosed:
      break;
  }
  return Clock::time_point::max();
}

void RequestLoop::Refuse(Connection& connection, int status, Clock::time_point now) {
  // Pipelined requests behind the refused one are dropped with it; the refusal is the last answer.
  connection.in.clear();
  connection.out = refuse_(status);
  connection.sent = 0;
  connection.closeAfter = true;
  connection.phase = Connection::Phase::kWriting;
  connection.since = connection.progress = now;
}

void RequestLoop::Finish(Connection& connection, Clock::time_point now) {
  // Swapping with an empty string releases the buffer's memory, not only its contents.
  std::string().swap(connection.out);
  connection.sent = 0;
  connection.since = now;
  if (!connection.closeAfter) {
    connection.phase = Connection::Phase::kReading;
    return;
  }
  if (connection.peerDone) {
    connection.phase = Connection::Phase::kClosed;
    return;
  }
  // Half-closing lets the client see the end while its leftover bytes are still read, since
  // closing with unread data can reset the connection and lose the answer.
  shutdown(connection.fd.Get(), SHUT_WR);
  connection.in.clear();
  connection.lingered = 0;
  connection.phase = Connection::Phase::kLingering;
}

void RequestLoop::Advance(Connection& connection, Clock::time_point now) {
  using Phase = Connection::Phase;
  if (connection.phase == Phase::kWriting) {
    while (connection.sent < connection.out.size()) {
      const ssize_t put = send(connection.fd.Get(), connection.out.data() + connection.sent,
                               connection.out.size() - connection.sent, MSG_NOSIGNAL);
      if (put > 0) {
        connection.sent += static_cast<std::size_t>(put);
        connection.progress = now;
        continue;
      }
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      connection.phase = Phase::kClosed;
      return;
    }
    if (connection.sent == connection.out.size()) {
      // Finish may return the connection to kReading, so this same call goes on below to look for
      // a pipelined head.
      Finish(connection, now);
    } else if (now >= DeadlineOf(connection)) {
      connection.phase = Phase::kClosed;
      return;
    }
  }
  if (connection.phase == Phase::kReading) {
    const std::size_t length = HeadLength(connection.in, connection.scanned);
    if (length != std::string::npos) {
      // A body would be read as the next request's head, so a head announcing one is refused with
      // 413.
      if (AnnouncesBody(std::string_view(connection.in).substr(0, length))) {
        Refuse(connection, 413, now);
        Advance(connection, now);
        return;
      }
      connection.phase = Phase::kAnswering;
      {
        std::lock_guard lock(jobsMutex_);
        jobs_.push_back(&connection);
      }
      jobsChanged_.notify_one();
      return;
    }
    connection.scanned = connection.in.size();
    if (connection.in.size() > limits_.maxHeadBytes) {
      const bool lineEnded = connection.in.find("\r\n") != std::string::npos;
      // Over the limit: with a line end the fields are too large (431); without one the request
      // line is (414).
      Refuse(connection, lineEnded ? 431 : 414, now);
      Advance(connection, now);
      return;
    }
    // A client that sent its last byte gets no more answers once its whole
    // requests are answered; a head cut short by it is never answered.
    if (connection.peerDone || now >= DeadlineOf(connection)) connection.phase = Phase::kClosed;
    return;
  }
  if (connection.phase == Phase::kLingering && now >= DeadlineOf(connection)) {
    connection.phase = Phase::kClosed;
  }
}

}  // namespace qingyou::site
