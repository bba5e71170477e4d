#include "search/curlloader.h"

namespace qingyou {

const CurlFunctions* LoadCurl() {
  // The process's one client module: searches from any thread share it, and
  // it is never closed, so no object could own it.
  static PrivateModule<CurlFunctions> module(MakePrivateModuleInfo<CurlFunctions>(
      "HTTP client (searches fetch nothing)", kCurlFunctionsSymbol, QINGYOU_CURL_MODULE_FROM_BINDIR,
      QINGYOU_CURL_MODULE_NAME, QINGYOU_CURL_MODULE_BUILD_PATH));
  return module.Get();
}

}  // namespace qingyou
