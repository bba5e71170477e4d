/*
 * Gives the slow reference decoding of a page. Decode copies the page and adds a NUL when the
 * value read from its last byte is below 127. ToUtf16 turns the bytes into UTF-16 units using the
 * well-formed table. Decode then joins the surrogate pairs again and converts each code point
 * alone through ToGbk, stopping at the first NUL unit. ToGbk uses the one iconv handle and resets
 * it before every character.
 */
#include "tests/reference/decodeutf8page.h"

#include <iconv.h>

#include <cstdint>
#include <vector>

#include "tests/reference/wellformedutf8.h"
#include "text/bytesops.h"

namespace qingyou::reference {

namespace {

// At each position every row is tried one prefix at a time. `longest` is the longest prefix any
// row accepts, and `complete` is the row matched in full; the rows' first-byte ranges do not
// overlap, so at most one row completes. For example, E1 80 41 matches two bytes of the E1..EC row
// without completing it, so one U+FFFD covers those two bytes and 'A' follows.
std::vector<char16_t> ToUtf16(const std::string& bytes) {
  std::vector<char16_t> units;
  std::size_t at = 0;
  while (at < bytes.size()) {
    int longest = 0;
    const Utf8Row* complete = nullptr;
    for (const Utf8Row& row : kWellFormedUtf8) {
      for (int count = 1; count <= row.length; ++count) {
        if (!MatchesUtf8Row(row, bytes, at, count)) break;
        if (count > longest) longest = count;
        if (count == row.length) complete = &row;
      }
    }
    if (complete == nullptr) {
      units.push_back(0xFFFD);
      at += static_cast<std::size_t>(longest > 0 ? longest : 1);
      continue;
    }
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::uint32_t codePoint =
        complete->length == 1 ? lead : lead & (0xFFu >> (complete->length + 1));
    for (int k = 1; k < complete->length; ++k) {
      codePoint = codePoint << 6 |
                  (static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]) & 0x3Fu);
    }
    if (codePoint >= 0x10000) {
      // For example, U+1F600 gives 0xF600 after subtracting 0x10000, so the units are D800 + 0x3D
      // = D83D and DC00 + 0x200 = DE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(codePoint));
    }
    at += static_cast<std::size_t>(complete->length);
  }
  return units;
}

}  // namespace

Utf8PageDecoder::Utf8PageDecoder() : toGbk_("GBK", "UTF-32LE") {}

std::string Utf8PageDecoder::Decode(const ByteString& page) const {
  std::string bytes(page.view());
  const int last = BytesReadInt(BytesRight(page, 1));
  // The added NUL becomes a zero unit, which ends the loop below.
  if (last < 127) bytes.push_back('\0');
  std::vector<char16_t> units = ToUtf16(bytes);
  std::string out;
  for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    std::uint32_t codePoint = units[i];
    // The table leaves out encoded surrogates, so a high surrogate only ever comes from the branch
    // above and is always followed by its low half.
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < units.size()) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    out += ToGbk(codePoint);
  }
  return out.substr(0, out.find('\0'));
}

std::string Utf8PageDecoder::ToGbk(std::uint32_t codePoint) const {
  // GBK holds nothing beyond the basic plane, but glibc's iconv drops the
  // plane-14 tag characters silently instead of refusing them.
  if (codePoint >= 0x10000) return "?";
  // The code point is laid out least significant byte first, matching the UTF-32LE input the
  // handle reads.
  char in[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>(codePoint >> 8 & 0xFF),
                static_cast<char>(codePoint >> 16 & 0xFF), static_cast<char>(codePoint >> 24)};
  char out[8] = {};
  char* inPtr = in;
  std::size_t inLeft = sizeof in;
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  // With null buffers, iconv returns the handle to its initial state, so nothing from the previous
  // character carries into this one.
  iconv(toGbk_.get(), nullptr, nullptr, nullptr, nullptr);
  // A failure or an irreversible conversion both return non-zero, and either gives "?".
  if (iconv(toGbk_.get(), &inPtr, &inLeft, &outPtr, &outLeft) != 0) return "?";
  const std::string gbk(out, sizeof out - outLeft);
  // Not a whole character of the text: a lone byte of 0x80 or above.
  if (gbk.size() == 1 && static_cast<unsigned char>(gbk[0]) >= 0x80) return "?";
  return gbk;
}

}  // namespace qingyou::reference
