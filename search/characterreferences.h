#pragma once

#include "text/text.h"

namespace qingyou {

// `gbk` with the HTML character references in it replaced by the characters
// they stand for, as a title taken from a page's markup should read: the five
// named ones (&amp; &lt; &gt; &quot; &apos;, lower case only) and numeric ones
// (&#DDD; and &#xHHH; or &#XHHH;), each closed by ';'. A character GBK lacks
// becomes "?", and so does a number that names no character one can show (0,
// a surrogate, beyond U+10FFFF, or a control character). Anything that is not
// such a reference (no ';', an unknown name, no digits) stays as it is, and
// what a reference turns into is never read as the start of another. Steps
// over two-byte characters, so their bytes are never taken for '&'.
[[nodiscard]] Text DecodeCharacterReferences(const Text& gbk);

}  // namespace qingyou
