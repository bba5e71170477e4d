#pragma once

#include "search/fetchpage.h"
#include "search/resultlist.h"
#include "search/songsite.h"
#include "text/text.h"

namespace qingyou {

// One whole search, done on the calling thread and returning when it is over
// (the program runs it on a worker thread when the search button is clicked,
// so the windows keep answering): empties `list`, then fills it with one line
// "i" + five spaces + title per song of the site's result page for `keyword`
// (GBK, exactly as typed), each with the song id as its value. Reports
// nothing; a failed search leaves the list empty or short. One exception: a
// connection whose far end on this machine belongs to another user (or to
// no socket the kernel shows) is refused before anything is sent on it, and
// that is the fatal run-time error, naming the address and the uid.
void OnSearchClicked(const Text& keyword, ResultList& list,
                     const SongSite& site = DefaultSongSite());
// The same with the fetch's limits and cancel token; a search whose fetch is
// cancelled adds no line at all.
void OnSearchClicked(const Text& keyword, ResultList& list, const SongSite& site,
                     const FetchOptions& options);

}  // namespace qingyou
