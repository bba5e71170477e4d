/*
 * Decides whether a connection to this machine's loopback reaches a socket owned by an acceptable
 * user. Addresses are brought into one 16-byte form (IPv4 as ::ffff:a.b.c.d) so that endpoints
 * from the socket API and rows from /proc/net/tcp and /proc/net/tcp6 compare byte for byte.
 * JudgePeer finds the row whose ends mirror this process's connection and checks its uid against
 * getuid() and UID_MIN from /etc/login.defs. JudgeSitePeer opens a short-lived connection to the
 * site's loopback host to learn both ends, then hands them to JudgePeer.
 */
#include "search/peerowner.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "search/fetchurl.h"
#include "text/codepage.h"

namespace qingyou {

namespace {

// Used when login.defs has no UID_MIN line, or the first one does not parse.
constexpr unsigned kDefaultUidMin = 1000;

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be consumed, so "12x" and "" are rejected rather than read as 12 or 0.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::array<unsigned char, 16> Mapped(const void* ipv4) {
  std::array<unsigned char, 16> mapped{};
  mapped[10] = 0xff;
  mapped[11] = 0xff;
  std::memcpy(mapped.data() + 12, ipv4, 4);
  return mapped;
}

// "ADDRESS:PORT" as the kernel prints it: each 32-bit word of the address in
// this machine's byte order, the port in hexadecimal.
std::optional<TcpEnd> ParseTableEnd(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view hex = text.substr(0, colon);
  if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
  std::array<unsigned char, 16> bytes{};
  // Each 8-digit word is parsed as a number and stored in host order, undoing the kernel's print.
  // On a little-endian machine "0100007F" becomes 0x0100007F, stored as 7f 00 00 01, which is
  // 127.0.0.1.
  for (std::size_t word = 0; word * 8 < hex.size(); ++word) {
    const std::optional<std::uint32_t> value =
        ParseNumber<std::uint32_t>(hex.substr(word * 8, 8), 16);
    if (!value) return std::nullopt;
    std::memcpy(bytes.data() + word * 4, &*value, 4);
  }
  const std::optional<unsigned> port = ParseNumber<unsigned>(text.substr(colon + 1), 16);
  if (!port || *port > 65535) return std::nullopt;
  // Eight hex digits mean a /proc/net/tcp IPv4 row, mapped so it matches tcp6 and ParseTcpEnd
  // forms.
  return TcpEnd{hex.size() == 8 ? Mapped(bytes.data()) : bytes, static_cast<int>(*port)};
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == line.npos) return fields;
    // find_first_of returns npos on the last field; min turns that into the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
}

bool Same(const TcpEnd& a, const TcpEnd& b) {
  return a.port == b.port && a.address == b.address;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<TcpEnd> ParseTcpEnd(const char* ip, int port) {
  if (ip == nullptr) return std::nullopt;
  in_addr v4{};
  if (inet_pton(AF_INET, ip, &v4) == 1) return TcpEnd{Mapped(&v4), port};
  in6_addr v6{};
  if (inet_pton(AF_INET6, ip, &v6) != 1) return std::nullopt;
  TcpEnd end;
  std::memcpy(end.address.data(), &v6, 16);
  end.port = port;
  return end;
}

bool IsLoopbackEnd(const TcpEnd& end) {
  static const std::array<unsigned char, 16> kLoopback6{0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 1};
  const bool mapped = std::all_of(end.address.begin(), end.address.begin() + 10,
                                  [](unsigned char b) { return b == 0; }) &&
                      end.address[10] == 0xff && end.address[11] == 0xff;
  return end.address == kLoopback6 || (mapped && end.address[12] == 127);
}

std::optional<unsigned> PeerSocketUid(std::string_view table, const TcpEnd& near,
                                      const TcpEnd& far) {
  // "sl local_address rem_address st tx:rx tr:when retrnsmt uid ..."
  constexpr std::size_t kLocal = 1;
  constexpr std::size_t kRemote = 2;
  constexpr std::size_t kUid = 7;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::vector<std::string_view> fields = Fields(table.substr(0, end));
    // min keeps a final line with no newline from stepping past the end.
    table.remove_prefix(std::min(end + 1, table.size()));
    // Short lines are skipped. The header line has enough fields but fails to parse, so it is
    // skipped further down.
    if (fields.size() <= kUid) continue;
    const std::optional<TcpEnd> local = ParseTableEnd(fields[kLocal]);
    const std::optional<TcpEnd> remote = ParseTableEnd(fields[kRemote]);
    const std::optional<unsigned> uid = ParseNumber<unsigned>(fields[kUid], 10);
    // The row belongs to the other side's socket, so its local end is our far end and its remote
    // end is our near end.
    if (local && remote && uid && Same(*local, far) && Same(*remote, near)) return uid;
  }
  return std::nullopt;
}

unsigned LoginUidMin(std::string_view loginDefs) {
  while (!loginDefs.empty()) {
    const std::size_t end = std::min(loginDefs.find('\n'), loginDefs.size());
    const std::vector<std::string_view> fields = Fields(loginDefs.substr(0, end));
    loginDefs.remove_prefix(std::min(end + 1, loginDefs.size()));
    if (fields.size() < 2 || fields[0] != "UID_MIN") continue;
    // Read as the shadow tools read it (strtol with base 0).
    const std::string_view value = fields[1];
    std::optional<unsigned> number;
    // This mimics strtol base 0. Example: "0x3E8" and "01750" both give 1000, while a lone "0"
    // takes the decimal branch.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
      number = ParseNumber<unsigned>(value.substr(2), 16);
    } else if (value.size() > 1 && value[0] == '0') {
      number = ParseNumber<unsigned>(value.substr(1), 8);
    } else {
      number = ParseNumber<unsigned>(value, 10);
    }
    // Only the first UID_MIN line counts; a malformed value falls back to 1000 instead of
    // searching further.
    return number.value_or(kDefaultUidMin);
  }
  return kDefaultUidMin;
}

PeerVerdict JudgePeer(const TcpEnd& near, const TcpEnd& far) {
  // The tables only know this machine, so a remote far end gets the default verdict, which is
  // allowed.
  if (!IsLoopbackEnd(far)) return {};
  std::optional<unsigned> uid = PeerSocketUid(ReadFile("/proc/net/tcp"), near, far);
  if (!uid) uid = PeerSocketUid(ReadFile("/proc/net/tcp6"), near, far);
  // A far end missing from both tables is refused, and there is no uid to report.
  if (!uid) return {false, std::nullopt};
  // Root (uid 0) passes whenever UID_MIN is above 0, as do system accounts below it.
  const bool trusted = *uid == getuid() || *uid < LoginUidMin(ReadFile("/etc/login.defs"));
  return {trusted, uid};
}

PeerVerdict JudgeSitePeer(const SongSite& site, std::string& peer) {
  const std::optional<FetchUrl> url = SplitFetchUrl(site.origin.view());
  if (!url) return {};
  std::string host = url->host;
  // URL hosts keep IPv6 literals in brackets, which inet_pton would reject.
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const std::string port = url->port.empty() ? (url->scheme == "https" ? "443" : "80") : url->port;
  // Only this machine's loopback is checked; the check must never wait on a
  // name server or a remote host (it runs as the user double-clicks).
  const std::optional<TcpEnd> literal = ParseTcpEnd(host.c_str(), 0);
  // A non-loopback literal, or any name other than "localhost", is allowed without any lookup or
  // connection.
  if (literal ? !IsLoopbackEnd(*literal) : host != "localhost") return {};
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return {};
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    // Closes the descriptor on every path out of this iteration, including the returns below.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
      close(*f);
      delete f;
    });
    char ip[INET6_ADDRSTRLEN] = {};
    if (getnameinfo(at->ai_addr, at->ai_addrlen, ip, sizeof ip, nullptr, 0, NI_NUMERICHOST) != 0) {
      continue;
    }
    const std::optional<TcpEnd> address = ParseTcpEnd(ip, 0);
    // Addresses that "localhost" resolves to outside the loopback are never connected to.
    if (!address || !IsLoopbackEnd(*address)) continue;
    // An address that refuses the connection is skipped. When none accepts, the loop ends at the
    // final allowed verdict.
    if (connect(fd, at->ai_addr, at->ai_addrlen) != 0) continue;
    sockaddr_storage nearAddress{};
    sockaddr_storage farAddress{};
    socklen_t nearLength = sizeof nearAddress;
    socklen_t farLength = sizeof farAddress;
    char nearIp[INET6_ADDRSTRLEN] = {};
    char farIp[INET6_ADDRSTRLEN] = {};
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&nearAddress), &nearLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&farAddress), &farLength) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr*>(&nearAddress), nearLength, nearIp, sizeof nearIp,
                    nullptr, 0, NI_NUMERICHOST) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr*>(&farAddress), farLength, farIp, sizeof farIp,
                    nullptr, 0, NI_NUMERICHOST) != 0) {
      // Once connected, failing to read either end's address is treated as a refusal.
      return {false, std::nullopt};
    }
    const auto portOf = [](const sockaddr_storage& a) {
      return ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(a).sin6_port
                                           : reinterpret_cast<const sockaddr_in&>(a).sin_port);
    };
    const std::string farText = farIp;
    peer = (farText.find(':') != std::string::npos ? "[" + farText + "]" : farText) + ":" +
           std::to_string(portOf(farAddress));
    const std::optional<TcpEnd> near = ParseTcpEnd(nearIp, portOf(nearAddress));
    const std::optional<TcpEnd> far = ParseTcpEnd(farIp, portOf(farAddress));
    if (!near || !far) return {false, std::nullopt};
    // The first address that accepts decides the verdict; later addresses are not tried.
    return JudgePeer(*near, *far);
  }
  return {};
}

Text PeerRefusedMessage(std::string_view peer, std::optional<unsigned> uid) {
  // The message names the peer address and either the owner's uid or says the owner could not be
  // found. It is composed in UTF-8 and converted to GBK for display.
  const std::string who =
      uid ? "另一位用户（uid " + std::to_string(*uid) + "）的程序" : "查不到是哪位用户的程序";
  return Utf8ToGbk("歌曲网站 " + std::string(peer) + " 现在由" + who +
                   "应答。为安全起见，本程序不使用别人的歌曲网站。");
}

}  // namespace qingyou
