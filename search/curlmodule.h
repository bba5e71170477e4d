#pragma once

#include <curl/curl.h>

#include <cstddef>

#include "text/privatemodule.h"

namespace qingyou {

// The libcurl functions the page fetch calls, as the client module hands them
// out. The program does not link libcurl: its 26 further libraries would cost
// every start, while only a search needs them.
struct CurlFunctions {
  // Raise the version with any change of the table's layout.
  static constexpr std::uint32_t kVersion = 1;
  ModuleTableHead head{sizeof(CurlFunctions), kVersion};
  CURLcode (*global_init)(long flags) = nullptr;
  void (*global_cleanup)() = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL* handle) = nullptr;
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_cleanup)(CURLM* multi) = nullptr;
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle) = nullptr;
  CURLMcode (*multi_perform)(CURLM* multi, int* running) = nullptr;
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeout_ms,
                          int* ready) = nullptr;
  CURLMcode (*multi_wakeup)(CURLM* multi) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM* multi, int* left) = nullptr;
  CURLSH* (*share_init)() = nullptr;
  CURLSHcode (*share_setopt)(CURLSH* share, CURLSHoption option, ...) = nullptr;
  CURLSHcode (*share_cleanup)(CURLSH* share) = nullptr;
  curl_slist* (*slist_append)(curl_slist* list, const char* item) = nullptr;
  void (*slist_free_all)(curl_slist* list) = nullptr;
};

// The module's one entry point, resolved by name: returns the head of its
// table, which lives as long as the module. Every pointer in it is set.
inline constexpr const char* kCurlFunctionsSymbol = "QingyouCurlFunctions";

}  // namespace qingyou
