// The result lines of any page are the lines of the plain reference: each id
// cut out as the slow reference cuts it, its title found by the slow
// TextBetween over the whole page, its character references decoded by the
// slow reference. A choice taken from the input (FuzzedDataProvider takes it
// from the input's last byte) says what is checked: the whole search after the
// fetch (ListSearchResults, with the site's own markers) on the rest as a UTF-8
// body, or ComposeResultLines with markers taken from the input itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "search/decodeutf8page.h"
#include "search/listsearchresults.h"
#include "search/markers.h"
#include "search/resultlines.h"
#include "search/songsite.h"
#include "search/vectorresultlist.h"
#include "tests/reference/cut.h"
#include "tests/reference/resultlines.h"
#include "text/textops.h"

namespace {

using namespace qingyou;

// The lines of the plain reference, over ids that the slow reference cut.
std::vector<ResultLine> ReferenceLines(const Text& page, const Text& linkStart, const Text& linkEnd,
                                       const Text& titleEnd) {
  TextArray ids;
  for (const std::string& id :
       reference::CollectBetween(page.view(), linkStart.view(), linkEnd.view(), {})) {
    Append(ids, Text::FromBytes(id));
  }
  return reference::ResultLines(page, ids, linkStart, linkEnd, titleEnd);
}

bool Same(const std::vector<ResultLine>& a, const std::vector<ResultLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].display == b[i].display) || a[i].value != b[i].value ||
        !(a[i].title == b[i].title)) {
      return false;
    }
  }
  return true;
}

std::string Show(const std::vector<ResultLine>& lines) {
  std::string out;
  for (const ResultLine& line : lines) {
    out += std::to_string(line.value) + "\t" + line.display.str() + "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    const SongSite& site = DefaultSongSite();
    const ByteString body = ByteString::FromBytes(input.ConsumeRemainingBytesAsString());
    VectorResultList list;
    ListSearchResults(body, site, list);
    std::vector<ResultLine> got;
    for (const auto& item : list.items()) got.push_back({item.display, item.value, item.title});
    const std::vector<ResultLine> expected =
        ReferenceLines(DecodeUtf8Page(body), SongLinkStart(site), SongLinkEnd(), TitleEnd());
    if (!Same(got, expected))
      fuzz::Fail("the search's lines are the literal lines", Show(got), Show(expected));
  } else {
    const Text linkStart = Text::FromBytes(input.ConsumeRandomLengthString(64));
    const Text linkEnd = Text::FromBytes(input.ConsumeRandomLengthString(64));
    const Text titleEnd = Text::FromBytes(input.ConsumeRandomLengthString(64));
    const Text page = Text::FromBytes(input.ConsumeRemainingBytesAsString());
    TextArray ids;
    CollectBetween(page, linkStart, linkEnd, ids);
    const std::vector<ResultLine> got = ComposeResultLines(page, ids, linkStart, linkEnd, titleEnd);
    const std::vector<ResultLine> expected = ReferenceLines(page, linkStart, linkEnd, titleEnd);
    if (!Same(got, expected))
      fuzz::Fail("composed lines are the literal lines", Show(got), Show(expected));
  }
  return 0;
}
