#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "site/uniquefd.h"

namespace qingyou::site {

// How long a RequestLoop waits for what, and how much it holds. A connection
// costs no worker while the loop waits on it, so slow or idle clients cannot
// keep others waiting; these bound what each one may hold.
struct LoopLimits {
  // From the end of an answer (or the connection's start) to the first byte
  // of the next request.
  std::chrono::milliseconds idleTimeout{1000};
  // From the same start to the end of the request's head, however the bytes
  // trickle in.
  std::chrono::milliseconds headTimeout{5000};
  // An answer the client takes no byte of for this long is dropped, and so
  // is one not taken whole within writeTimeout.
  std::chrono::milliseconds writeStall{5000};
  std::chrono::milliseconds writeTimeout{60000};
  // After the last answer the loop reads and throws away what the client
  // still sends, for this long or this many bytes, before it closes: closing
  // with unread bytes would reset the connection and could lose the answer.
  std::chrono::milliseconds lingerTimeout{2000};
  std::size_t lingerBytes = 256 * 1024;
  // A head longer than this is refused (414 when its request line alone is
  // this long, else 431).
  std::size_t maxHeadBytes = 16 * 1024;
  // Beyond this many open connections the one that has waited longest for
  // its client is closed to make room.
  std::size_t maxConnections = 512;
  std::size_t maxRequestsPerConnection = 100;
  unsigned workers = 4;
};

// Answers one request. `head` is its request line and header fields up to
// and including the blank line; the loop never passes a request that
// announces a body. `last` is set when the connection closes after this
// answer whatever the request asks. Appends the whole answer to `out` and
// returns whether the connection may carry another request. `fd` is the
// client's socket, for its addresses only. Runs on a worker thread; if it
// throws, the connection is closed without an answer.
using Answerer = std::function<bool(std::string_view head, bool last, int fd, std::string& out)>;

// The whole answer, with "Connection: close", for a request the loop refuses
// by itself: 413 (a body), 414 or 431 (an oversized head).
using Refusal = std::function<std::string(int status)>;

// Serves HTTP/1.1 connections from a listening socket: one thread waits on
// every connection with poll, reads request heads within LoopLimits, and
// writes answers; a few workers make the answers. Requests on a connection are
// answered in order, pipelined ones included; a client that shut down its
// sending side still gets the answers to the requests it sent. Bodies are
// never read: a request announcing one is refused with 413. Accepted sockets
// have TCP_NODELAY set, since every answer is written whole and waiting to
// fill a segment only delays its last part.
class RequestLoop {
 public:
  // Throws std::system_error when the loop's wake-up descriptors cannot be made.
  RequestLoop(LoopLimits limits, Answerer answer, Refusal refuse);
  ~RequestLoop();
  RequestLoop(const RequestLoop&) = delete;
  RequestLoop& operator=(const RequestLoop&) = delete;

  // Serves connections accepted on `listening` (bound, listening, made
  // non-blocking by the caller) until Stop(); closes every connection before
  // it returns. Returns false when accepting failed for good, true after
  // Stop(). Returns at once when Stop() came first. Call from one thread at a
  // time.
  bool Run(int listening);

  // Makes Run() return soon; safe from any thread, before, during or after
  // Run(). Final: a stopped loop serves no more.
  void Stop();

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  // A worker: answers the connections handed to it until the loop ends.
  void Work();
  // Answers the first whole head of `connection` into its output.
  void Answer(Connection& connection);
  // Accepts every waiting connection; at the cap (or out of descriptors)
  // closes the one that waited longest on its client first. Sets `failed`
  // when the listening socket is broken, `pausedUntil` when nothing could go.
  void Accept(int listening, std::vector<std::unique_ptr<Connection>>& connections,
              Clock::time_point now, bool& failed, Clock::time_point& pausedUntil);
  // Moves `connection` on without waiting: writes what it can, hands a whole
  // head to the workers or refuses it, closes it past its deadline.
  void Advance(Connection& connection, Clock::time_point now);
  // Reads what poll reported on a reading or lingering connection.
  void OnReadable(Connection& connection);
  // When the current wait, write or linger of `connection` runs out; max()
  // while a worker owns it.
  Clock::time_point DeadlineOf(const Connection& connection) const;
  // Replaces what `connection` sent with the refusal `status`, then closes.
  void Refuse(Connection& connection, int status, Clock::time_point now);
  // After an answer went out whole: wait for the next request, or linger.
  void Finish(Connection& connection, Clock::time_point now);

  const LoopLimits limits_;
  const Answerer answer_;
  const Refusal refuse_;
  UniqueFd stopEvent_;      // readable for good once Stop() was called
  UniqueFd answeredEvent_;  // readable while workers have handed answers back

  std::mutex jobsMutex_;
  std::condition_variable jobsChanged_;
  std::deque<Connection*> jobs_;
  bool workersStop_ = false;

  std::mutex answeredMutex_;
  std::vector<Connection*> answered_;
};

}  // namespace qingyou::site
