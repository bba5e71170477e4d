// qingyou-launcher: what the application menu starts when the program is
// built for the bundled site. It makes sure the site serves the program's
// address (starting it when nothing does) and then becomes the program, which
// keeps the site serving until it ends. Everything after a leading "--" goes
// to the program. When the site cannot be used (another user serves the
// address, say), the program gets the reason in QINGYOU_SITE_REFUSED and
// shows it instead of searching.
//
// Options, for tests and for running from a build tree:
//   --program FILE  the program (default: qingyou in the installed bin dir)
//   --site FILE     the site (default: qingyou-site beside that program)
//   --port PORT     the site's port (default: the one the program is built for)
//   --start-timeout MS  how long to wait for a site or a keeper (default 20000)
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "site/sitekeeper.h"

namespace {

// What the program reads to learn that it must not use the site, and why.
constexpr const char* kRefusalVariable = "QINGYOU_SITE_REFUSED";

// The installed program, from this launcher's own place: the relative path
// is fixed at build time, so an installed tree may be moved as a whole.
std::string InstalledProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "qingyou";
  return (self.parent_path() / QINGYOU_LAUNCHER_TO_BINDIR / "qingyou").lexically_normal().string();
}

std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  return port >= 1 && port <= 65535 ? std::optional(port) : std::nullopt;
}

// A whole number of milliseconds from 1 to 600000; nullopt for anything else.
std::optional<int> ParseMilliseconds(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int ms = std::stoi(text);
  return ms >= 1 && ms <= 600000 ? std::optional(ms) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  qingyou::site::KeeperOptions options;
  options.host = QINGYOU_SITE_DEFAULT_HOST;
  options.port = QINGYOU_SITE_DEFAULT_PORT;
  std::string program;
  std::vector<std::string> programArguments;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      programArguments.assign(argv + i + 1, argv + argc);
      break;
    }
    if (i + 1 >= argc ||
        (arg != "--program" && arg != "--site" && arg != "--port" && arg != "--start-timeout")) {
      std::fprintf(stderr,
                   "usage: qingyou-launcher [--program FILE] [--site FILE] [--port PORT] "
                   "[--start-timeout MS] [-- PROGRAM-ARGUMENTS]\n");
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--program") {
      program = value;
    } else if (arg == "--site") {
      options.siteProgram = value;
    } else if (arg == "--start-timeout") {
      const std::optional<int> ms = ParseMilliseconds(value);
      if (!ms) {
        std::fprintf(stderr, "qingyou-launcher: \"%s\" is not a time in milliseconds (1-600000)\n",
                     value.c_str());
        return 2;
      }
      options.startTimeout = std::chrono::milliseconds(*ms);
    } else if (const std::optional<int> port = ParsePort(value)) {
      options.port = *port;
    } else {
      std::fprintf(stderr, "qingyou-launcher: \"%s\" is not a port number (1-65535)\n",
                   value.c_str());
      return 2;
    }
  }
  if (program.empty()) program = InstalledProgram();
  if (options.siteProgram.empty()) {
    options.siteProgram = (std::filesystem::path(program).parent_path() / "qingyou-site").string();
  }
  // The keeper leaves the working directory before it starts the site.
  std::error_code error;
  const std::filesystem::path site = std::filesystem::absolute(options.siteProgram, error);
  if (!error) options.siteProgram = site.lexically_normal().string();

  // The descriptor stays open in the program and keeps the site until the
  // program ends; -1 when something the user trusts serves the address.
  // Refused, the program still runs, but only to show the reason in a box
  // (nobody reads a menu entry's stderr) and end without touching the site.
  const qingyou::site::SiteHold hold = qingyou::site::HoldSite(options);
  if (hold.refusal.empty()) {
    unsetenv(kRefusalVariable);
  } else {
    setenv(kRefusalVariable, hold.refusal.c_str(), 1);
  }

  std::vector<char*> programArgv;
  programArgv.push_back(program.data());
  for (std::string& arg : programArguments) programArgv.push_back(arg.data());
  programArgv.push_back(nullptr);
  execv(program.c_str(), programArgv.data());
  std::fprintf(stderr, "qingyou-launcher: cannot run %s: %s\n", program.c_str(),
               std::strerror(errno));
  return 127;
}
