#pragma once

#include <sys/socket.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qingyou::site {

// An address as the kernel's socket tables hold it: sixteen IPv6 bytes, an
// IPv4 address as IPv4-mapped (::ffff:a.b.c.d), so that one comparison
// covers both tables.
using TableAddress = std::array<unsigned char, 16>;

// The IPv4 or IPv6 address of `address`; nullopt for any other family.
[[nodiscard]] std::optional<TableAddress> ToTableAddress(const sockaddr& address);

// The uids of the sockets in `table` (the text of /proc/net/tcp or
// /proc/net/tcp6, header line included) that listen (state 0A) on `port`
// where a connection to `address` may land: bound to `address` itself (an
// IPv4 address in the IPv4 table or IPv4-mapped in the IPv6 one), to
// 0.0.0.0 (in either form) when `address` is IPv4, or to :: (which takes
// IPv4 connections too unless it is IPv6-only, which the table does not
// tell). Rows in other states, on other ports or other addresses, and lines
// that do not read as rows are skipped. The table's hexadecimal words are
// read in this machine's byte order, as its kernel writes them.
[[nodiscard]] std::vector<unsigned> ListenerUids(std::string_view table,
                                                 const TableAddress& address, int port);

// The lowest uid of ordinary users: UID_MIN in `loginDefs` (the text of
// /etc/login.defs) in decimal, octal (leading 0) or hexadecimal (leading
// 0x), else 1000, also when its value is not such a number.
[[nodiscard]] unsigned UidMin(std::string_view loginDefs);

// Whom the listeners at an address belong to, for a user deciding whether to
// use it.
struct ListenerOwner {
  enum class Kind {
    kNone,       // no listener found
    kTrusted,    // each is the user's own or a system account's
    kOtherUser,  // at least one is another ordinary user's
  };
  Kind kind = Kind::kNone;
  unsigned uid = 0;  // the other user's, for kOtherUser
};

// Judges listeners owned by `uids` for user `self`: kOtherUser with the first
// uid that is neither `self` nor below `uidMin` (root and system accounts
// are), even when trusted ones listen too; kNone when `uids` is empty.
[[nodiscard]] ListenerOwner JudgeListeners(const std::vector<unsigned>& uids, unsigned self,
                                           unsigned uidMin);

// JudgeListeners for the calling user, of the TCP listeners at
// `address`:`port` in /proc/net/tcp and /proc/net/tcp6, with UID_MIN from
// /etc/login.defs. A table that cannot be read adds no listeners.
[[nodiscard]] ListenerOwner FindListenerOwner(const TableAddress& address, int port);

}  // namespace qingyou::site
