#pragma once

#include <string>

namespace qingyou::testing {

// One song's row of a search result page as the site writes it: a cell whose
// link goes to `<origin>/<id>.html` and carries `title` (both put in as they
// are, references and all). `origin` may be a placeholder a server fills in.
[[nodiscard]] std::string SongRow(const std::string& origin, const std::string& id,
                                  const std::string& title);

// A whole UTF-8 search result page whose result table holds `rows`.
[[nodiscard]] std::string ResultPage(const std::string& rows);

}  // namespace qingyou::testing
