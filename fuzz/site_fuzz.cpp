// The bundled site's reading of what it is given. The input's last byte
// chooses (FuzzedDataProvider takes its choices from the end): a search
// query (the key comes out well-formed UTF-8 or not at all, and every byte
// string escaped the program's way decodes back to itself), a catalogue
// (refused with an error naming its line, or songs that obey every catalogue
// rule, whose result page lists exactly them and holds no NUL), or the bytes
// a client sent (its head ends after the first blank line, wherever an
// earlier scan stopped, and the head handed on is the head itself with at
// most one range, or the head without any).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "site/catalogue.h"
#include "site/keydecode.h"
#include "site/pages.h"
#include "site/requesthead.h"
#include "tests/reference/wellformedutf8.h"

namespace {

using namespace qingyou;

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

void CheckQuery(FuzzedDataProvider& input) {
  const std::string query = input.ConsumeRandomLengthString(256);
  const std::optional<std::string> key = site::SearchKey(query);
  if (key) fuzz::Check(reference::IsWellFormedUtf8(*key), "a search key is well-formed UTF-8");

  // The program writes every byte as "%" and upper-case hex without a leading zero.
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  std::string escaped;
  for (char c : bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    escaped += '%';
    if (byte >= 0x10) escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0x0F];
  }
  const std::optional<std::string> decoded = site::PercentDecode(escaped);
  fuzz::Check(decoded.has_value(), "the program's escapes are never malformed");
  fuzz::CheckEqual(*decoded, bytes, "the program's escapes decode to the bytes");
}

void CheckCatalogue(FuzzedDataProvider& input) {
  const std::string text = input.ConsumeRemainingBytesAsString();
  std::vector<site::Song> songs;
  try {
    songs = site::ParseCatalogue(text);
  } catch (const site::CatalogueError& error) {
    fuzz::Check(std::string_view(error.what()).rfind("catalogue line ", 0) == 0,
                "a refusal names its line");
    return;
  }
  std::set<int> ids;
  std::vector<const site::Song*> listed;
  for (const site::Song& song : songs) {
    fuzz::Check(song.id >= 1000000 && song.id <= 9999999, "seven digits, no leading zero");
    fuzz::Check(ids.insert(song.id).second, "no id twice");
    fuzz::Check(!song.title.empty(), "a title");
    fuzz::Check(!HasControlByte(song.title) && !HasControlByte(song.singer), "no control byte");
    fuzz::Check(reference::IsWellFormedUtf8(song.title) && reference::IsWellFormedUtf8(song.singer),
                "UTF-8");
    listed.push_back(&song);
  }
  const std::string page = site::ResultPage(listed, "", "http://127.0.0.1:1/");
  fuzz::Check(page.find('\0') == std::string::npos, "no NUL in the result page");
  constexpr std::string_view kLink = "<td class=\"ser_list_name\"><a href=\"http://127.0.0.1:1/";
  std::size_t at = 0;
  for (const site::Song& song : songs) {
    at = page.find(kLink, at);
    fuzz::Check(at != std::string::npos, "every song has its cell link");
    at += kLink.size();
    fuzz::CheckEqual(std::string_view(page).substr(at, 13), std::to_string(song.id) + ".html\"",
                     "the links come in catalogue order");
  }
  fuzz::Check(page.find(kLink, at) == std::string::npos, "no cell link beyond the songs");
}

bool IsRangeField(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if ((name[i] | 0x20) != "range"[i]) return false;
  }
  return true;
}

// The head's lines, each without its CRLF: the request line (empty or not),
// then the field lines up to the blank line.
std::vector<std::string_view> LinesOf(std::string_view head) {
  std::size_t at = head.find("\r\n");
  std::vector<std::string_view> lines{head.substr(0, at)};
  while (true) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;
    lines.push_back(head.substr(start, end - start));
    at = end;
  }
  return lines;
}

void CheckRequestHead(FuzzedDataProvider& input) {
  const auto scanned = input.ConsumeIntegralInRange<std::size_t>(0, 64);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::size_t blank = bytes.find("\r\n\r\n");
  const std::size_t length = blank == std::string::npos ? std::string_view::npos : blank + 4;
  fuzz::Check(site::HeadLength(bytes) == length, "a head ends after its first blank line");
  if (scanned <= bytes.size() && (length == std::string_view::npos || length > scanned)) {
    fuzz::Check(site::HeadLength(bytes, scanned) == length,
                "a scan that goes on where the last one stopped finds the same end");
  }
  if (length == std::string_view::npos) return;

  const std::string_view head = std::string_view(bytes).substr(0, length);
  const std::string kept = site::WithAtMostOneRange(head);
  std::string withoutRanges;
  int ranges = 0;
  bool commaInRange = false;
  const std::vector<std::string_view> lines = LinesOf(head);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && IsRangeField(lines[i])) {
      ++ranges;
      commaInRange = commaInRange || lines[i].find(',') != std::string_view::npos;
      continue;
    }
    withoutRanges.append(lines[i]).append("\r\n");
  }
  withoutRanges += "\r\n";
  if (kept == head) {
    fuzz::Check(ranges <= 1 && !commaInRange, "a head kept whole names one range at most");
  } else {
    fuzz::CheckEqual(kept, withoutRanges,
                     "a head with ranges taken out loses its Range lines only");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      CheckQuery(input);
      break;
    case 1:
      CheckCatalogue(input);
      break;
    default:
      CheckRequestHead(input);
      break;
  }
  return 0;
}
