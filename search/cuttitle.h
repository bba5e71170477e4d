#pragma once

#include "text/text.h"

namespace qingyou {

// The most characters a song's title keeps (a two-byte GBK character counts
// as one). Real titles run to a few dozen; a title far longer than any of
// them is a broken or hostile page, and every place that shows a title (the
// list, the screen reader, the player window, the desktop's media panel)
// lays it out whole.
inline constexpr int kLongestTitle = 300;

// What ends a cut title, in GBK: "…".
inline constexpr char kTitleCutMark[] = "\xA1\xAD";

// `title` as a line carries it: byte for byte when it has at most
// kLongestTitle characters; else its first kLongestTitle - 1 characters and
// kTitleCutMark, kLongestTitle characters in all. Characters are stepped as
// the text operations step them (a byte >= 0x80 and the one after it), so a
// two-byte character is never split; a lead byte at the very end counts as
// one character.
[[nodiscard]] Text CutTitle(const Text& title);

}  // namespace qingyou
