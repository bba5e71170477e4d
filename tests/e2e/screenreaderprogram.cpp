// The program as a user starts it, but searching the site whose origin is its
// first argument: the screen-reader test drives it through the accessibility
// bus from another process, as a screen reader does.
#include <cstdio>
#include <string>

#include "app/program.h"
#include "text/text.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SITE-ORIGIN\n", argv[0]);
    return 2;
  }
  qingyou::ProgramOptions options;
  options.site = qingyou::SongSite{qingyou::Text(argv[1])};
  return qingyou::RunProgram(argc, argv, {}, options);
}
