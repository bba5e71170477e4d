/*
 * Forks a child that, when given a uid, runs as that user, listens on a kernel-chosen loopback
 * port, accepts one connection and counts its bytes until the client closes it or 30 s pass
 * without data. Two pipes link the processes: the child writes the port into one, which the
 * constructor waits for, and the count into the other, which Received reads. The destructor kills
 * and reaps the child in whatever state it is.
 */
#include "tests/support/uidlistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace qingyou::testing {

UidListener::UidListener(std::optional<unsigned> uid) {
  int ready[2];
  int report[2];
  if (pipe(ready) != 0 || pipe(report) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    close(ready[0]);
    close(report[0]);
    // The group is changed before the user: once setuid gives up root, setgid would no longer be
    // permitted.
    if (uid && (setgid(65534) != 0 || setuid(*uid) != 0)) _exit(2);
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address has port 0, so the kernel picks a free port, which getsockname then reads
    // back into address.
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(sock, 4) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      _exit(3);
    }
    const int port = ntohs(address.sin_port);
    if (write(ready[1], &port, sizeof port) != sizeof port) _exit(4);
    pollfd waiting{sock, POLLIN, 0};
    if (poll(&waiting, 1, 30000) != 1) _exit(5);
    const int connection = accept(sock, nullptr, nullptr);
    long received = 0;
    char buffer[4096];
    pollfd reading{connection, POLLIN, 0};
    while (poll(&reading, 1, 30000) == 1) {
      const ssize_t n = read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      received += n;
    }
    if (write(report[1], &received, sizeof received) != sizeof received) _exit(6);
    _exit(0);
  }
  close(ready[1]);
  close(report[1]);
  report_ = report[0];
  pollfd waiting{ready[0], POLLIN, 0};
  if (poll(&waiting, 1, 30000) != 1 || read(ready[0], &port_, sizeof port_) != sizeof port_) {
    port_ = -1;
  }
  close(ready[0]);
}

UidListener::~UidListener() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (report_ >= 0) close(report_);
}

long UidListener::Received() {
  long received = -1;
  pollfd waiting{report_, POLLIN, 0};
  if (poll(&waiting, 1, 30000) != 1 ||
      read(report_, &received, sizeof received) != sizeof received) {
    return -1;
  }
  return received;
}

}  // namespace qingyou::testing
