#include "search/cuttitle.h"

#include <cstddef>
#include <string_view>

#include "text/textops.h"

namespace qingyou {

Text CutTitle(const Text& title) {
  const std::string_view bytes = title.view();
  // Only the first kLongestTitle characters are ever looked at, so a title
  // of megabytes costs no more than an ordinary one.
  std::size_t keep = 0;  // bytes of the first kLongestTitle - 1 characters
  std::size_t at = 0;
  for (int characters = 0; at < bytes.size(); ++characters) {
    if (characters == kLongestTitle) {
      return TextConcat(Text::FromBytes(bytes.substr(0, keep)), kTitleCutMark);
    }
    if (characters == kLongestTitle - 1) keep = at;
    at += static_cast<unsigned char>(bytes[at]) >= 0x80 ? 2 : 1;
  }
  return title;
}

}  // namespace qingyou
