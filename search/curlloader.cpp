#include "search/curlloader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qingyou {

namespace {

std::string ProgramDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> ModuleCandidates() {
  std::vector<std::string> candidates;
  const std::string directory = ProgramDirectory();
  if (!directory.empty()) {
    candidates.push_back(directory + "/" QINGYOU_CURL_MODULE_FROM_BINDIR
                                     "/" QINGYOU_CURL_MODULE_NAME);
  }
#ifdef QINGYOU_CURL_MODULE_BUILD_PATH
  candidates.emplace_back(QINGYOU_CURL_MODULE_BUILD_PATH);
#endif
  return candidates;
}

const CurlFunctions* Load() {
  std::string reasons;
  for (const std::string& path : ModuleCandidates()) {
    // Never closed: the functions are called until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* error = dlerror();
      reasons += "\n  " + (error != nullptr ? std::string(error) : path);
      continue;
    }
    const auto entry = reinterpret_cast<CurlFunctionsEntry>(dlsym(module, kCurlFunctionsSymbol));
    const CurlFunctions* functions = entry != nullptr ? entry() : nullptr;
    if (functions != nullptr && functions->size == sizeof(CurlFunctions)) return functions;
    reasons += "\n  " + path + ": not a client module of this build";
  }
  std::fprintf(stderr, "qingyou: cannot load the HTTP client module; searches fetch nothing:%s\n",
               reasons.c_str());
  return nullptr;
}

}  // namespace

const CurlFunctions* LoadCurl() {
  static std::once_flag once;
  static const CurlFunctions* functions = nullptr;
  std::call_once(once, [] { functions = Load(); });
  return functions;
}

}  // namespace qingyou
