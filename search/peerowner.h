#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "search/songsite.h"
#include "text/text.h"

namespace qingyou {

// One end of a TCP connection: sixteen address bytes as the kernel's socket
// tables hold them (an IPv4 address as ::ffff:a.b.c.d) and the port.
struct TcpEnd {
  std::array<unsigned char, 16> address{};
  int port = 0;
};

// `ip` ("127.0.0.1", "::1", "::ffff:127.0.0.1") and `port` as a TcpEnd;
// nullopt when `ip` is no IPv4 or IPv6 address.
[[nodiscard]] std::optional<TcpEnd> ParseTcpEnd(const char* ip, int port);

// True for 127.0.0.0/8 (plain or IPv4-mapped) and ::1.
[[nodiscard]] bool IsLoopbackEnd(const TcpEnd& end);

// The uid of the socket in `table` (the text of /proc/net/tcp or
// /proc/net/tcp6, header line included) whose own end is `far` and whose
// peer is `near`: the other side of this process's connection from `near`
// to `far`. Any state counts (a connection may already be closing). nullopt
// when no row matches; lines that do not read as rows are skipped.
[[nodiscard]] std::optional<unsigned> PeerSocketUid(std::string_view table, const TcpEnd& near,
                                                    const TcpEnd& far);

// The lowest uid of ordinary users: UID_MIN in `loginDefs` (the text of
// /etc/login.defs) in decimal, octal (leading 0) or hexadecimal (leading 0x),
// else 1000.
[[nodiscard]] unsigned LoginUidMin(std::string_view loginDefs);

// Whether this process may talk to whoever holds the far end of its
// connection from `near` to `far`.
struct PeerVerdict {
  bool allowed = true;
  std::optional<unsigned> uid;  // the far end's owner, when it was found
};

// Allowed when `far` is not on this machine's loopback (the socket tables
// only know this machine), or when the far end's socket belongs to the
// calling user, root or a system account (below UID_MIN). Refused when it
// belongs to another ordinary user, or when no table shows it. Reads
// /proc/net/tcp, /proc/net/tcp6 and /etc/login.defs.
[[nodiscard]] PeerVerdict JudgePeer(const TcpEnd& near, const TcpEnd& far);

// JudgePeer for a connection this process opens to `site`'s host and port
// and closes again without sending anything; `peer` gets the address it
// reached ("127.0.0.1:18765", IPv6 in brackets). Only a loopback literal or
// "localhost" is checked (never a name server or remote host is asked), and
// only its loopback addresses; allowed otherwise, and when nothing accepts
// there (nothing can answer the strip either).
[[nodiscard]] PeerVerdict JudgeSitePeer(const SongSite& site, std::string& peer);

// The refusal the user is shown when another user's program (`uid`, unknown
// when absent) answers at `peer` in the site's place; GBK.
[[nodiscard]] Text PeerRefusedMessage(std::string_view peer, std::optional<unsigned> uid);

}  // namespace qingyou
