#pragma once

#include <cstddef>
#include <string>

namespace qingyou::bench {

inline constexpr char kBenchOrigin[] = "http://127.0.0.1:18765";

namespace resultpage {

inline std::string Head(const std::string& origin) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
         "<title>晴天 - 翻唱搜索结果 - 青柚歌曲</title>\n"
         "<link href=\"" +
         origin +
         "/css/common.css\" rel=\"stylesheet\" type=\"text/css\" />\n"
         "<script type=\"text/javascript\">function addRow(base, id, title) {\n"
         "  return '<td class=\"ser_list_name\"><a href=\"' + base + id + '.html\" title=\"' + "
         "title + '\" target=\"_blank\">' + title + '</a></td>'; }</script>\n"
         "</head><body><div id=\"top\"><ul class=\"nav\"><li><a href=\"" +
         origin + "/\">首页</a></li><li class=\"cur\"><a href=\"" + origin +
         "/fc/\">翻唱</a></li></ul></div>\n"
         "<div id=\"main\"><table class=\"ser_list\" cellspacing=\"0\" cellpadding=\"0\">\n";
}

// Row `i` (from 1): number, linked title, singer, listen link, date.
inline std::string Row(int i, const std::string& origin) {
  static const char* const kTitles[] = {
      "晴天（翻唱）",     "稻香 - 吉他弹唱版", "Tom &amp; Jerry 主题曲",
      "後來（粤语翻唱）", "月亮代表我的心",    "&quot;起风了&quot; 清唱",
      "童话 ★ 翻唱",      "光年之外 (Live)"};
  const std::string id = std::to_string(5000000 + i);
  const std::string title = std::string(kTitles[i % 8]) + " " + std::to_string(i);
  return "<tr><td class=\"ser_list_num\">" + std::to_string(i) +
         "</td><td class=\"ser_list_name\"><a href=\"" + origin + "/" + id + ".html\" title=\"" +
         title + "\" target=\"_blank\">" + title +
         "</a></td><td class=\"ser_list_singer\"><a href=\"" + origin + "/u/" +
         std::to_string(i % 977) + ".html\" target=\"_blank\">歌手" + std::to_string(i % 977) +
         "</a></td><td><a href=\"" + origin + "/" + id +
         ".html\" target=\"_blank\">试听</a></td><td>2009-05-17</td></tr>\n";
}

inline constexpr char kFoot[] =
    "</table><div class=\"pages\"><span class=\"cur\">1</span></div></div>\n"
    "<div id=\"foot\">Copyright &copy; 2009 青柚歌曲</div></body></html>\n";

}  // namespace resultpage

// The one search result page every bench works on, in the site's markup and
// UTF-8, as the site sends it: head, scripts and navigation, one table row
// per song (number, linked title, singer, listen link, date), paging and a
// footer. `results` rows; titles mix Chinese, ASCII and HTML references.
inline std::string ResultPageText(int results, const std::string& origin = kBenchOrigin) {
  std::string page = resultpage::Head(origin);
  for (int i = 1; i <= results; ++i) page += resultpage::Row(i, origin);
  return page + resultpage::kFoot;
}

// The same page with as many rows as fit in about `bytes` (a whole page,
// footer and all, never more than one row over).
inline std::string ResultPageOfSize(std::size_t bytes, const std::string& origin = kBenchOrigin) {
  std::string page = resultpage::Head(origin);
  const std::size_t foot = sizeof resultpage::kFoot - 1;
  for (int i = 1; page.size() + foot < bytes; ++i) page += resultpage::Row(i, origin);
  return page + resultpage::kFoot;
}

}  // namespace qingyou::bench
