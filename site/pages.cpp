/*
 * Builds the site's HTML pages as strings: the search result list, a song's page, a small player
 * page, a not-found page and the home page. The ordinary pages begin with PageStart (head, style,
 * navigation and a search form sending key and kind=1 to /sfc.aspx) and end with kPageEnd. The
 * player pages use PlayerShell instead, a frame fixed at 256 by 40 pixels. Song titles, singers,
 * search keys and the not-found text pass through EscapeHtml before they go into the markup.
 */
#include "site/pages.h"

#include "site/htmlescape.h"

namespace qingyou::site {

namespace {

// One stylesheet inlined into each ordinary page; the ser_list rules style the table that
// ResultPage writes.
constexpr std::string_view kStyle =
    "body{font:14px/1.6 sans-serif;margin:0;background:#f7faf2;color:#333}"
    "#nav{background:#5a8f29;padding:6px 16px}#nav a{color:#fff;margin-right:16px;"
    "text-decoration:none}#main{padding:8px 16px}"
    "table.ser_list{border-collapse:collapse;width:100%}"
    "table.ser_list td,table.ser_list th{border-bottom:1px solid #dde6d2;padding:4px 8px;"
    "text-align:left}";

// Head, navigation and search box shared by the ordinary pages. `key` fills
// the search box so that the user sees what was searched for.
std::string PageStart(std::string_view title, std::string_view key) {
  std::string html;
  html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  html += EscapeHtml(title);
  // The site name follows each page's own title in the browser's title.
  html += " - 青柚翻唱</title>\n<style>";
  html += kStyle;
  // The 100-character check runs only in the browser, before the form is sent.
  html +=
      "</style>\n"
      "<script>\n"
      "function checkSearch(form) {\n"
      "  if (form.key.value.length > 100) { alert('关键字太长'); return false; }\n"
      "  return true;\n"
      "}\n"
      "</script>\n"
      "</head>\n<body>\n"
      "<div id=\"nav\"><a href=\"/\">首页</a><a href=\"/sfc.aspx?key=&amp;kind=1\">全部翻唱</a>"
      "</div>\n<div id=\"main\">\n"
      "<form action=\"/sfc.aspx\" method=\"get\" onsubmit=\"return checkSearch(this)\">"
      "<input type=\"text\" name=\"key\" value=\"";
  // The searched key refills the box; an empty key leaves it empty.
  html += EscapeHtml(key);
  html +=
      "\"><input type=\"hidden\" name=\"kind\" value=\"1\">"
      "<input type=\"submit\" value=\"搜索\"></form>\n";
  return html;
}

constexpr std::string_view kPageEnd =
    "</div>\n<div id=\"foot\">本站歌曲均为示例，旋律由本站合成。</div>\n</body>\n</html>\n";

}  // namespace

std::string PlayerPath(int id) {
  // For id 12 this gives /player.swf?songtype=fc&songid=12.
  return "/player.swf?songtype=fc&songid=" + std::to_string(id);
}

std::string AudioPath(int id) {
  // For id 12 this gives /audio/12.wav, only digits and fixed text.
  return "/audio/" + std::to_string(id) + ".wav";
}

std::string ResultPage(const std::vector<const Song*>& songs, std::string_view key,
                       std::string_view songPageBaseUrl) {
  // An empty key titles the page 全部翻唱 (all covers).
  std::string html = PageStart(key.empty() ? "全部翻唱" : key, key);
  html += "<p class=\"ser_info\">";
  if (!key.empty()) html += "搜索 “" + EscapeHtml(key) + "” ：";
  // Three songs give 共 3 首.
  html += "共 " + std::to_string(songs.size()) + " 首</p>\n";
  html +=
      "<table class=\"ser_list\">\n"
      "<tr><th>序号</th><th>歌名</th><th>歌手</th><th>试听</th></tr>\n";
  int number = 0;
  for (const Song* song : songs) {
    const std::string id = std::to_string(song->id);
    const std::string title = EscapeHtml(song->title);
    // Rows are numbered from 1 in the order of `songs`, not by id.
    html += "<tr><td class=\"ser_list_num\">" + std::to_string(++number) + "</td>";
    html += "<td class=\"ser_list_name\"><a href=\"";
    // The base goes in as given; with "/song/" and id 7 the link is /song/7.html.
    html += songPageBaseUrl;
    html += id + ".html\" title=\"" + title + "\" target=\"_blank\">" + title + "</a></td>";
    html += "<td class=\"ser_list_singer\">" + EscapeHtml(song->singer) + "</td>";
    html += "<td class=\"ser_list_play\"><a href=\"" + EscapeHtml(PlayerPath(song->id)) +
            "\" target=\"_blank\">试听</a></td></tr>\n";
  }
  html += "</table>\n";
  // The table header is written even when nothing matched; this message follows it.
  if (songs.empty()) html += "<p class=\"ser_none\">没有找到相关的翻唱。</p>\n";
  html += kPageEnd;
  return html;
}

std::string SongPage(const Song& song) {
  std::string html = PageStart(song.title, "");
  html += "<h1>" + EscapeHtml(song.title) + "</h1>\n";
  html += "<p>歌手：" + EscapeHtml(song.singer) + "</p>\n";
  html += "<p><a href=\"" + EscapeHtml(PlayerPath(song.id)) + "\">播放这首歌</a></p>\n";
  html += kPageEnd;
  return html;
}

namespace {

// Wraps `body` in the small player frame; `title` is escaped here, while `body` is inserted as it
// is, so callers escape their own texts.
std::string PlayerShell(std::string_view title, std::string_view body) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  html += EscapeHtml(title);
  html +=
      "</title>\n<style>"
      "html,body{margin:0;padding:0;width:256px;height:40px;overflow:hidden;"
      "background:#eef6e4;color:#3d6b17;font:13px/40px sans-serif}"
      "#title{display:block;padding:0 8px;white-space:nowrap;overflow:hidden;"
      "text-overflow:ellipsis}"
      "</style>\n</head>\n<body>\n";
  html += body;
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace

std::string PlayerPage(const Song& song) {
  const std::string title = EscapeHtml(song.title);
  std::string body =
      "<span id=\"title\">♪ " + title + " — " + EscapeHtml(song.singer) + "</span>\n";
  body += "<audio id=\"clip\" src=\"" + AudioPath(song.id) + "\" autoplay loop></audio>\n";
  // The autoplay attribute is enough where autoplay is allowed; calling play()
  // as well covers engines that only honour it from script.
  body +=
      "<script>\n"
      "var clip = document.getElementById('clip');\n"
      "var started = clip.play();\n"
      "if (started && started.catch) { started.catch(function () {}); }\n"
      "</script>\n";
  // PlayerShell gets the raw title and escapes it itself; the escaped `title` above serves only
  // the body.
  return PlayerShell(song.title, body);
}

std::string PlayerMissingPage() {
  // The same frame as a player page, but with no audio element.
  return PlayerShell("找不到这首歌", "<span id=\"title\">找不到这首歌</span>\n");
}

std::string NotFoundPage(std::string_view what) {
  std::string html = PageStart("找不到", "");
  html += "<p>找不到" + EscapeHtml(what) + "。</p>\n";
  html += kPageEnd;
  return html;
}

std::string HomePage() {
  std::string html = PageStart("首页", "");
  html += "<p>输入歌名或歌手，找找大家翻唱的歌。</p>\n";
  html += kPageEnd;
  return html;
}

}  // namespace qingyou::site
