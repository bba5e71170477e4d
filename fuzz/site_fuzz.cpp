// The bundled site's reading of what it is given. The input's last byte
// chooses (FuzzedDataProvider takes its choices from the end): a search
// query (the key comes out well-formed UTF-8 or not at all, and every byte
// string escaped the program's way decodes back to itself), or a catalogue
// (refused with an error naming its line, or songs that obey every catalogue
// rule, whose result page lists exactly them and holds no NUL).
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    CheckQuery(input);
  } else {
    CheckCatalogue(input);
  }
  return 0;
}
