// The client module: nothing but libcurl's functions in a table. It holds no
// other code of the program, so the program's own state never exists twice.
#include "search/curlmodule.h"

#include <curl/curl.h>

namespace {

const qingyou::CurlFunctions kFunctions = [] {
  qingyou::CurlFunctions table;
  table.global_init = &curl_global_init;
  table.global_cleanup = &curl_global_cleanup;
  table.easy_init = &curl_easy_init;
  table.easy_cleanup = &curl_easy_cleanup;
  table.easy_setopt = &curl_easy_setopt;
  table.easy_getinfo = &curl_easy_getinfo;
  table.multi_init = &curl_multi_init;
  table.multi_cleanup = &curl_multi_cleanup;
  table.multi_add_handle = &curl_multi_add_handle;
  table.multi_remove_handle = &curl_multi_remove_handle;
  table.multi_perform = &curl_multi_perform;
  table.multi_poll = &curl_multi_poll;
  table.multi_wakeup = &curl_multi_wakeup;
  table.multi_info_read = &curl_multi_info_read;
  table.share_init = &curl_share_init;
  table.share_setopt = &curl_share_setopt;
  table.share_cleanup = &curl_share_cleanup;
  table.slist_append = &curl_slist_append;
  table.slist_free_all = &curl_slist_free_all;
  return table;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) const qingyou::ModuleTableHead*
QingyouCurlFunctions() {
  return &kFunctions.head;
}
