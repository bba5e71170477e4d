#include "search/curlloader.h"

namespace qingyou {

const CurlFunctions* LoadCurl() {
  // The process's one client module: searches from any thread share it.
  static PrivateModule<CurlFunctions> module([] {
    PrivateModuleSpec spec;
    spec.what = "HTTP client (searches fetch nothing)";
    spec.fromBindir = QINGYOU_CURL_MODULE_FROM_BINDIR;
    spec.fileName = QINGYOU_CURL_MODULE_NAME;
#ifdef QINGYOU_CURL_MODULE_BUILD_PATH
    spec.buildPath = QINGYOU_CURL_MODULE_BUILD_PATH;
#endif
    spec.entrySymbol = kCurlFunctionsSymbol;
    spec.size = sizeof(CurlFunctions);
    spec.version = CurlFunctions::kVersion;
    return spec;
  }());
  return module.Get();
}

}  // namespace qingyou
