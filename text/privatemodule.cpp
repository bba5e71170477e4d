/*
 * Finds and loads a private module's shared object, trying the copy next to the running program
 * before the build path, and takes the first whose entry function returns a table of the expected
 * size and version. Each rejected candidate adds a reason, and all reasons go to standard error
 * together when none fits.
 */
#include "text/privatemodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qingyou {

namespace {

// Reads the program's path from /proc/self/exe. A failed read, a path that fills the 4096-byte
// buffer, or a path with no slash gives "". For example, "/opt/q/bin/qingyou" gives "/opt/q/bin".
std::string ProgramDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

using Entry = const ModuleTableHead* (*)();

}  // namespace

const ModuleTableHead* OpenPrivateModule(const PrivateModuleInfo& info) {
  std::vector<std::string> candidates;
  const std::string directory = ProgramDirectory();
  if (!directory.empty()) {
    candidates.push_back(directory + "/" + info.fromBindir + "/" + info.fileName);
  }
  if (info.buildPath != nullptr) candidates.emplace_back(info.buildPath);

  std::string reasons;
  for (const std::string& path : candidates) {
    // A missing file gets the plain reason "not there" instead of dlopen's error text.
    if (access(path.c_str(), F_OK) != 0) {
      reasons += "\n  " + path + ": not there";
      continue;
    }
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than during a
    // later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* error = dlerror();
      reasons += "\n  " + (error != nullptr ? std::string(error) : path);
      continue;
    }
    const auto entry = reinterpret_cast<Entry>(dlsym(module, info.entrySymbol));
    const ModuleTableHead* table = entry != nullptr ? entry() : nullptr;
    // Both size and version must match, so a table from another build is never read through this
    // build's layout.
    if (table != nullptr && table->size == info.size && table->version == info.version) {
      return table;
    }
    // Another build's module: its code stays mapped (it may have started
    // threads as it loaded), but none of it is called.
    reasons += "\n  " + path + ": not a module of this build";
  }
  std::fprintf(stderr, "qingyou: cannot load the %s module:%s\n", info.what, reasons.c_str());
  return nullptr;
}

}  // namespace qingyou
