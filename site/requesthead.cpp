/*
 * Reads HTTP request heads as raw text: FieldsOf splits the lines after the request line into
 * trimmed name and value views, which point into the text given, and lookups compare names without
 * ASCII case. HeadLength finds where a head ends, AnnouncesBody tells whether it promises a body,
 * and WithAtMostOneRange rebuilds it without its Range fields.
 */
#include "site/requesthead.h"

#include <vector>

namespace qingyou::site {

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

struct Field {
  std::string_view line;   // the whole line, without its CRLF
  std::string_view name;   // without spaces before the colon
  std::string_view value;  // without spaces around it
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The header field lines of `head` (after the request line, up to the blank
// line); a line without a colon has an empty name.
std::vector<Field> FieldsOf(std::string_view head) {
  std::vector<Field> fields;
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    // A missing CRLF or an empty line, the blank line ending the head, stops the list.
    if (end == std::string_view::npos || end == start) break;
    const std::string_view line = head.substr(start, end - start);
    const std::size_t colon = line.find(':');
    Field field{line, {}, {}};
    if (colon != std::string_view::npos) {
      field.name = Trimmed(line.substr(0, colon));
      field.value = Trimmed(line.substr(colon + 1));
    }
    fields.push_back(field);
    at = end;
  }
  return fields;
}

}  // namespace

std::size_t HeadLength(std::string_view buffer, std::size_t from) {
  // With "GET / HTTP/1.1\r\n\r" already scanned (17 bytes) and "\n" arriving, the search starts at
  // 14 and returns 18.
  const std::size_t start = from > 3 ? from - 3 : 0;
  const std::size_t blank = buffer.find(kBlankLine, start);
  return blank == std::string_view::npos ? blank : blank + kBlankLine.size();
}

bool AnnouncesBody(std::string_view head) {
  for (const Field& field : FieldsOf(head)) {
    if (SameName(field.name, "Transfer-Encoding")) return true;
    if (SameName(field.name, "Content-Length") &&
        (field.value.empty() || field.value.find_first_not_of('0') != std::string_view::npos)) {
      return true;
    }
  }
  return false;
}

std::string WithAtMostOneRange(std::string_view head) {
  const std::vector<Field> fields = FieldsOf(head);
  int ranges = 0;
  for (const Field& field : fields) {
    if (!SameName(field.name, "Range")) continue;
    ranges += 1;
    // "bytes=0-1,5-6" counts 2, as do two Range fields of one range each.
    for (const char c : field.value) ranges += c == ',' ? 1 : 0;
  }
  if (ranges <= 1) return std::string(head);
  // Keeps the request line with its CRLF, every non-Range line (a line without a colon included),
  // then the blank line.
  std::string kept(head.substr(0, head.find("\r\n") + 2));
  for (const Field& field : fields) {
    if (SameName(field.name, "Range")) continue;
    kept.append(field.line).append("\r\n");
  }
  kept.append("\r\n");
  return kept;
}

}  // namespace qingyou::site
