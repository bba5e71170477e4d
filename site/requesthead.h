#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qingyou::site {

// Where a request's head (its request line and header fields) ends in
// `buffer`: the length up to and including the blank line "\r\n\r\n", or
// std::string_view::npos when the buffer holds no whole head yet. Only CRLF
// line ends count: a bare "\n\n" ends nothing. `from` is where the search may
// start (what an earlier call already scanned; the blank line may straddle
// it, so the search backs up by three bytes).
[[nodiscard]] std::size_t HeadLength(std::string_view buffer, std::size_t from = 0);

// True when `head` announces a body: any Transfer-Encoding field, or a
// Content-Length field whose value is not all zeros (a value that is not a
// number counts as a body). Field names compare without case and may carry
// spaces before the colon.
[[nodiscard]] bool AnnouncesBody(std::string_view head);

// `head` without its Range fields when together they name more than one
// range (a comma in a value, or two Range fields): the answer is then the
// whole resource once instead of many copies of it. Otherwise `head` as it
// is, Range included.
[[nodiscard]] std::string WithAtMostOneRange(std::string_view head);

}  // namespace qingyou::site
