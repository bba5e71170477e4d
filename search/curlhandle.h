#pragma once

#include <curl/curl.h>

#include <memory>

#include "search/curlloader.h"

namespace qingyou {

// libcurl's functions once the client module is loaded. Only for code that
// runs after LoadCurl() has returned a table, as every handle here does.
inline const CurlFunctions& Curl() noexcept {
  return *LoadCurl();
}

struct CurlEasyDeleter {
  void operator()(CURL* handle) const noexcept { Curl().easy_cleanup(handle); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* handle) const noexcept { Curl().multi_cleanup(handle); }
};
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlShareDeleter {
  void operator()(CURLSH* handle) const noexcept { Curl().share_cleanup(handle); }
};
using CurlShareHandle = std::unique_ptr<CURLSH, CurlShareDeleter>;

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const noexcept { Curl().slist_free_all(list); }
};
using CurlSlistHandle = std::unique_ptr<curl_slist, CurlSlistDeleter>;

}  // namespace qingyou
