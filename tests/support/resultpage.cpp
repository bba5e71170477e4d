/*
 * Builds HTML for fake search result pages: SongRow makes one table row linking to origin/id.html
 * under title, and ResultPage wraps rows in a whole UTF-8 document.
 */
#include "tests/support/resultpage.h"

namespace qingyou::testing {

std::string SongRow(const std::string& origin, const std::string& id, const std::string& title) {
  return "<tr><td class=\"ser_list_name\"><a href=\"" + origin + "/" + id + ".html\" title=\"" +
         title + "\" target=\"_blank\">" + title + "</a></td></tr>\n";
}

std::string ResultPage(const std::string& rows) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索</title></head><body>"
         "<table class=\"ser_list\">\n" +
         rows + "</table></body></html>";
}

}  // namespace qingyou::testing
