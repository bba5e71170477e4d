#pragma once

#include <string>
#include <string_view>

namespace qingyou::reference {

// The character reference rule of a title written out plainly: a number is
// read as its string of digits, so that no width of integer can wrap it, and
// a character goes to GBK through the page decoder's slow reference. The fast
// DecodeCharacterReferences is checked against it.
[[nodiscard]] std::string DecodeCharacterReferences(std::string_view gbk);

}  // namespace qingyou::reference
