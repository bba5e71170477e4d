// startup_probe [--settle MS] --title TITLE -- COMMAND [ARG...]
//
// Starts COMMAND and waits for a top-level window named TITLE to be mapped
// on the X display, then lets the program settle for MS milliseconds
// (default 500) and reads its memory. Prints one line:
//   map_ms=<start to window mapped> cpu_ms=<processor time the process had
//   used by then, all its threads> hwm_kib=<peak resident memory of the
//   process> tree_rss_kib=<resident memory of it and all its descendants>
// then stops the program. The window is seen through the X server itself,
// so the program needs no hook of its own. Needs a display without a window
// manager (Xvfb), where top-level windows are children of the root window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

std::string WindowName(Display* display, Window window) {
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    name.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return name;
}

// A field such as "VmHWM:" of /proc/PID/status, in KiB; 0 when absent.
long StatusKib(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return 0;
}

// The fields of /proc/PID/stat after the command's name: the state first,
// then the parent's id; empty when the process has gone.
std::string StatFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(") ");
  return close == std::string::npos ? std::string() : text.substr(close + 2);
}

// `root` and every process below it.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      std::istringstream rest(StatFields(pid));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      children[parent].push_back(pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> tree;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    tree.push_back(pid);
    for (const pid_t child : children[pid]) pending.push_back(child);
  }
  return tree;
}

// Resident memory of `root` and every process below it, in KiB.
long TreeRssKib(pid_t root) {
  long total = 0;
  for (const pid_t pid : ProcessTree(root)) total += StatusKib(pid, "VmRSS:");
  return total;
}

// Whether `pid` runs: a zombie that nobody has reaped yet does not.
bool Running(pid_t pid) {
  const std::string fields = StatFields(pid);
  return !fields.empty() && fields[0] != 'Z';
}

// Stops `child` and waits until it and every process it started have gone
// (the web engine's helpers outlive it by a moment), so that their ending does
// not fall into the next measurement. Those left after 10 s are killed.
void StopTree(pid_t child) {
  const std::vector<pid_t> tree = ProcessTree(child);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const pid_t pid : tree) {
    if (pid == child) continue;
    while (Running(pid)) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// Processor time `pid` has used, all its threads together, in milliseconds:
// the first field of each thread's schedstat, in nanoseconds. Unlike the time
// to the window, it hardly depends on what else the machine is running.
double CpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (schedstat >> ns) total += ns;
    }
    closedir(dir);
  }
  return total / 1e6;
}

// A window can be gone by the time its name is asked for (the web engine maps
// and drops short-lived ones); Xlib's default handler would end the probe
// then and leave the program running.
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: startup_probe [--settle MS] --title TITLE -- COMMAND [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string title;
  long settleMs = 500;
  int commandAt = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (arg == "--settle" && i + 1 < argc) {
      settleMs = std::atol(argv[++i]);
    } else if (arg == "--") {
      commandAt = i + 1;
      break;
    } else {
      return Usage();
    }
  }
  if (title.empty() || commandAt < 0 || commandAt >= argc) return Usage();

  const DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "startup_probe: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  // Watch before starting, so no map can be missed.
  XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
  XSync(display.get(), False);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[commandAt], argv + commandAt);
    std::_Exit(127);
  }

  const int fd = ConnectionNumber(display.get());
  double mapMs = -1;
  double cpuMs = -1;
  while (mapMs < 0) {
    if (XPending(display.get()) == 0) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(fd, &ready);
      timeval timeout{60, 0};
      if (select(fd + 1, &ready, nullptr, nullptr, &timeout) <= 0) break;
      continue;
    }
    XEvent event;
    XNextEvent(display.get(), &event);
    if (event.type == MapNotify && WindowName(display.get(), event.xmap.window) == title) {
      mapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
      cpuMs = CpuMs(child);
    }
  }

  int code = 0;
  if (mapMs < 0) {
    std::fprintf(stderr, "startup_probe: no window \"%s\" within 60 s\n", title.c_str());
    code = 1;
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    std::printf("map_ms=%.1f cpu_ms=%.1f hwm_kib=%ld tree_rss_kib=%ld\n", mapMs, cpuMs,
                StatusKib(child, "VmHWM:"), TreeRssKib(child));
    std::fflush(stdout);
  }
  StopTree(child);
  return code;
}
