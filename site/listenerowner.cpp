/*
 * Finds who listens on a TCP address and port by reading the kernel's tcp and tcp6 tables under
 * /proc/net. Each listening row's local address is brought into one 16-byte form, with IPv4 held
 * as an IPv4-mapped IPv6 address, and compared with the asked address, and the row's uid is
 * collected. The uids are then judged against the caller's own uid and the UID_MIN of login.defs:
 * the caller's own uid and any uid below UID_MIN count as trusted, any other as kOtherUser.
 */
#include "site/listenerowner.h"

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace qingyou::site {

namespace {

// Used when login.defs cannot be read, has no UID_MIN line, or its value does not parse.
constexpr unsigned kDefaultUidMin = 1000;
constexpr std::string_view kListenState = "0A";

TableAddress MappedIpv4(const void* bytes) {
  TableAddress mapped{};
  // The ::ffff:a.b.c.d form: ten zero bytes, two 0xff bytes, then the four IPv4 bytes as given.
  mapped[10] = 0xff;
  mapped[11] = 0xff;
  std::memcpy(mapped.data() + 12, bytes, 4);
  return mapped;
}

bool IsMappedIpv4(const TableAddress& address) {
  static constexpr std::array<unsigned char, 12> kPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::equal(kPrefix.begin(), kPrefix.end(), address.begin());
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A number as login.defs writes them (the shadow tools read it with
// strtol's base 0): "0x" or "0X" and hexadecimal digits, a leading 0 and
// octal digits, else decimal. Read as decimal alone, "01750" would be 1750
// instead of 1000 and the users between judged system accounts.
std::optional<unsigned> ParseLoginDefsNumber(std::string_view text) {
  // The base comes from the prefix: "0x3E8" is 1000 in hexadecimal, "01750" is 1000 in octal, and
  // "0" alone falls through to decimal 0.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseNumber<unsigned>(text.substr(2), 16);
  }
  if (text.size() > 1 && text[0] == '0') return ParseNumber<unsigned>(text.substr(1), 8);
  return ParseNumber<unsigned>(text, 10);
}

// "0100007F" (IPv4) or 32 digits (IPv6): each 32-bit word as the kernel
// printed it, the address's bytes read as a number of this machine.
std::optional<TableAddress> ParseTableAddress(std::string_view hex) {
  if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
  std::array<unsigned char, 16> bytes{};
  // Each 8-digit group is parsed as a number and its bytes stored in this machine's order, which
  // undoes the kernel's printing; on a little-endian machine "0100007F" yields bytes 7F 00 00 01.
  for (std::size_t word = 0; word * 8 < hex.size(); ++word) {
    const std::optional<std::uint32_t> value =
        ParseNumber<std::uint32_t>(hex.substr(word * 8, 8), 16);
    if (!value) return std::nullopt;
    std::memcpy(bytes.data() + word * 4, &*value, 4);
  }
  // An IPv4 row is widened to the mapped form so that it compares with what ToTableAddress gives.
  if (hex.size() == 8) return MappedIpv4(bytes.data());
  return bytes;
}

bool Takes(const TableAddress& listener, const TableAddress& address) {
  static constexpr TableAddress kAny{};
  // Only the literal's first four bytes, all zero, are read.
  static const TableAddress kAnyIpv4 = MappedIpv4("\0\0\0\0");
  // A listener on the all-zero IPv6 address takes any address; one on the IPv4 wildcard takes only
  // IPv4-mapped addresses.
  return listener == address || listener == kAny || (listener == kAnyIpv4 && IsMappedIpv4(address));
}

// Splits on runs of spaces and tabs; no empty field is produced, so the tables' leading padding
// does not shift the column indexes.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == line.npos) return fields;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
}

// A file that cannot be opened reads as empty, which the callers treat as no rows or as no UID_MIN
// line.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// IPv4 comes back in mapped form and other families give nullopt; memcpy copies into the concrete
// type instead of casting the sockaddr reference.
std::optional<TableAddress> ToTableAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &address, sizeof ipv4);
    return MappedIpv4(&ipv4.sin_addr);
  }
  if (address.sa_family == AF_INET6) {
    sockaddr_in6 ipv6{};
    std::memcpy(&ipv6, &address, sizeof ipv6);
    TableAddress bytes{};
    std::memcpy(bytes.data(), &ipv6.sin6_addr, bytes.size());
    return bytes;
  }
  return std::nullopt;
}

std::vector<unsigned> ListenerUids(std::string_view table, const TableAddress& address, int port) {
  // "sl local_address rem_address st tx:rx tr:when retrnsmt uid ..."
  constexpr std::size_t kLocal = 1;
  // Counted from the "sl" row number as field 0; the header line fails the state test and is
  // skipped.
  constexpr std::size_t kState = 3;
  constexpr std::size_t kUid = 7;
  std::vector<unsigned> uids;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::vector<std::string_view> fields = Fields(table.substr(0, end));
    // The min keeps a last line without a newline from running past the end.
    table.remove_prefix(std::min(end + 1, table.size()));
    if (fields.size() <= kUid || fields[kState] != kListenState) continue;
    const std::string_view local = fields[kLocal];
    const std::size_t colon = local.find(':');
    if (colon == local.npos) continue;
    const std::optional<TableAddress> listener = ParseTableAddress(local.substr(0, colon));
    const std::optional<unsigned> listenerPort = ParseNumber<unsigned>(local.substr(colon + 1), 16);
    const std::optional<unsigned> uid = ParseNumber<unsigned>(fields[kUid], 10);
    // The table writes the port in hexadecimal, ":1F90" for 8080; a row whose address, port or uid
    // fails to parse is ignored.
    if (!listener || !uid || listenerPort != static_cast<unsigned>(port)) continue;
    if (Takes(*listener, address)) uids.push_back(*uid);
  }
  return uids;
}

unsigned UidMin(std::string_view loginDefs) {
  // Only the first UID_MIN line counts; an unparsable value gives the default rather than a later
  // line.
  while (!loginDefs.empty()) {
    const std::size_t end = std::min(loginDefs.find('\n'), loginDefs.size());
    const std::vector<std::string_view> fields = Fields(loginDefs.substr(0, end));
    loginDefs.remove_prefix(std::min(end + 1, loginDefs.size()));
    if (fields.size() >= 2 && fields[0] == "UID_MIN") {
      return ParseLoginDefsNumber(fields[1]).value_or(kDefaultUidMin);
    }
  }
  return kDefaultUidMin;
}

ListenerOwner JudgeListeners(const std::vector<unsigned>& uids, unsigned self, unsigned uidMin) {
  // With no listener at all, the default-constructed ListenerOwner is returned.
  if (uids.empty()) return {};
  for (const unsigned uid : uids) {
    // The first uid that is neither the caller's nor below uidMin decides: with self and uidMin
    // both 1000, uids {0, 1001} give kOtherUser with 1001.
    if (uid != self && uid >= uidMin) return {ListenerOwner::Kind::kOtherUser, uid};
  }
  return {ListenerOwner::Kind::kTrusted, 0};
}

ListenerOwner FindListenerOwner(const TableAddress& address, int port) {
  std::vector<unsigned> uids = ListenerUids(ReadFile("/proc/net/tcp"), address, port);
  // Both tables are read because a listener may be an IPv4 or an IPv6 socket, and the uids found
  // in each are judged together.
  const std::vector<unsigned> ipv6 = ListenerUids(ReadFile("/proc/net/tcp6"), address, port);
  uids.insert(uids.end(), ipv6.begin(), ipv6.end());
  return JudgeListeners(uids, getuid(), UidMin(ReadFile("/etc/login.defs")));
}

}  // namespace qingyou::site
