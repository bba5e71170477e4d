#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace qingyou {

// What every private module's table starts with: how the module was built.
struct ModuleTableHead {
  std::size_t size = 0;       // sizeof the whole table, as the module saw it
  std::uint32_t version = 0;  // the table's layout version
};

// A private module: a shared object the program opens when it first needs
// what it holds (libcurl, the web engine), so that starting the program
// never pays for it. It exports `entrySymbol`, an extern "C" function taking
// nothing and returning its table, which starts with a ModuleTableHead and
// lives as long as the process.
struct PrivateModuleInfo {
  const char* what = "";        // for messages: "HTTP client", "browser strip"
  const char* fromBindir = "";  // its directory, relative to the program's
  const char* fileName = "";
  const char* buildPath = nullptr;  // tried second when set (build-tree tools)
  const char* entrySymbol = "";
  std::size_t size = 0;  // the table the program was built with
  std::uint32_t version = 0;
};

// The info of a module whose table is `Table` (its size, Table::kVersion),
// with where a loader's build placed it: `fromBindir` and `fileName` as in
// PrivateModuleInfo, and `buildPath` null or empty for none (the installed
// program's loader knows no place in the build tree).
template <class Table>
[[nodiscard]] PrivateModuleInfo MakePrivateModuleInfo(const char* what, const char* entrySymbol,
                                                      const char* fromBindir, const char* fileName,
                                                      const char* buildPath) {
  PrivateModuleInfo info;
  info.what = what;
  info.fromBindir = fromBindir;
  info.fileName = fileName;
  info.buildPath = buildPath != nullptr && *buildPath != '\0' ? buildPath : nullptr;
  info.entrySymbol = entrySymbol;
  info.size = sizeof(Table);
  info.version = Table::kVersion;
  return info;
}

// Opens `info`'s module: first next to the running program (its directory,
// then fromBindir, then fileName), then at buildPath; the first one whose
// table has info's size and version is taken. Never closed: its code may
// run until the process ends. Null when none is found, loads, exports the
// entry or matches; the reasons go to standard error. Not remembered: see
// PrivateModule.
[[nodiscard]] const ModuleTableHead* OpenPrivateModule(const PrivateModuleInfo& info);

// A private module opened once for the life of its owner: the first Get()
// opens it, from whichever thread; every later one gives the same table, or
// null again without trying again.
template <class Table>
class PrivateModule {
 public:
  explicit PrivateModule(PrivateModuleInfo info) : info_(info) {}
  PrivateModule(const PrivateModule&) = delete;
  PrivateModule& operator=(const PrivateModule&) = delete;

  [[nodiscard]] const Table* Get() {
    std::call_once(once_,
                   [this] { table_ = reinterpret_cast<const Table*>(OpenPrivateModule(info_)); });
    return table_;
  }

 private:
  PrivateModuleInfo info_;
  std::once_flag once_;
  const Table* table_ = nullptr;
};

}  // namespace qingyou
