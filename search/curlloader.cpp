#include "search/curlloader.h"

namespace qingyou {

const CurlFunctions* LoadCurl() {
  // The process's one client module: searches from any thread share it.
  static PrivateModule<CurlFunctions> module([] {
    PrivateModuleInfo info;
    info.what = "HTTP client (searches fetch nothing)";
    info.fromBindir = QINGYOU_CURL_MODULE_FROM_BINDIR;
    info.fileName = QINGYOU_CURL_MODULE_NAME;
#ifdef QINGYOU_CURL_MODULE_BUILD_PATH
    info.buildPath = QINGYOU_CURL_MODULE_BUILD_PATH;
#endif
    info.entrySymbol = kCurlFunctionsSymbol;
    info.size = sizeof(CurlFunctions);
    info.version = CurlFunctions::kVersion;
    return info;
  }());
  return module.Get();
}

}  // namespace qingyou
