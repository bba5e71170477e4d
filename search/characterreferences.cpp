#include "search/characterreferences.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/decodeutf8page.h"

namespace qingyou {

namespace {

constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

struct Named {
  std::string_view name;  // between '&' and ';'
  char character;
};
constexpr Named kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};

// A reference starting at text[at] (an '&'): what it stands for and how many
// bytes it takes; empty when it is not one.
struct Reference {
  std::string replacement;
  std::size_t length;
};

std::optional<std::uint32_t> DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (!hex) return {};
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return {};
}

bool Showable(std::uint32_t codePoint) {
  if (codePoint == 0 || codePoint > 0x10FFFF) return false;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
  // Control characters have no place in a one-line title.
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return false;
  return true;
}

std::string Utf8Of(std::uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The GBK form of a code point, through the same conversion as the page
// itself, so that a reference reads as the character written out would.
std::string GbkOf(std::uint32_t codePoint) {
  if (!Showable(codePoint)) return "?";
  const Text gbk = DecodeUtf8Page(ByteString::FromBytes(Utf8Of(codePoint)));
  return gbk.empty() ? "?" : std::string(gbk.view());
}

std::optional<Reference> NumericAt(std::string_view text, std::size_t at) {
  std::size_t p = at + 2;  // past "&#"
  const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
  if (hex) ++p;
  const std::size_t digits = p;
  std::uint32_t value = 0;
  while (p < text.size()) {
    const std::optional<std::uint32_t> digit = DigitValue(text[p], hex);
    if (!digit) break;
    // Past U+10FFFF the exact number no longer matters.
    value = value > 0x10FFFF ? kNoCharacter : value * (hex ? 16 : 10) + *digit;
    ++p;
  }
  if (p == digits || p == text.size() || text[p] != ';') return {};
  return Reference{GbkOf(value), p + 1 - at};
}

std::optional<Reference> ReferenceAt(std::string_view text, std::size_t at) {
  if (at + 1 < text.size() && text[at + 1] == '#') return NumericAt(text, at);
  for (const Named& named : kNamed) {
    const std::size_t end = at + 1 + named.name.size();
    if (end < text.size() && text.substr(at + 1, named.name.size()) == named.name &&
        text[end] == ';') {
      return Reference{std::string(1, named.character), end + 1 - at};
    }
  }
  return {};
}

}  // namespace

Text DecodeCharacterReferences(const Text& gbk) {
  const std::string_view text = gbk.view();
  if (text.find('&') == std::string_view::npos) return gbk;
  std::string out;
  out.reserve(text.size());
  std::size_t p = 0;
  while (p < text.size()) {
    const auto byte = static_cast<unsigned char>(text[p]);
    if (byte >= 0x80) {
      // A two-byte character (or a lone lead byte at the end) goes as it is.
      const std::size_t length = p + 1 < text.size() ? 2 : 1;
      out.append(text.substr(p, length));
      p += length;
      continue;
    }
    if (text[p] == '&') {
      if (const std::optional<Reference> reference = ReferenceAt(text, p)) {
        out += reference->replacement;
        p += reference->length;
        continue;
      }
    }
    out += text[p];
    ++p;
  }
  return Text::FromBytes(out);
}

}  // namespace qingyou
