#include "app/program.h"

#include <QApplication>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "app/accessibility/accessibility.h"
#include "app/desktop/platform.h"
#include "app/desktop/programicon.h"
#include "app/desktop/translations.h"
#include "app/mpris/mprisservice.h"
#include "app/playing/mediasession.h"
#include "app/runtimeerrorrelay.h"
#include "app/searching/searchrunner.h"
#include "app/windows/toggledisplaymode.h"
#include "playback/onresultdoubleclicked.h"
#include "search/onsearchclicked.h"
#include "text/codepage.h"
#include "text/runtimeerror.h"
#include "ui/gbk.h"
#include "ui/shelltexts.h"

namespace qingyou {

namespace {

// Long enough for the filled list to paint before the engine takes the
// thread for a moment.
constexpr int kWarmAfterFillMs = 100;

LocalPlayer::Options PlayerOptions(const ProgramOptions& options,
                                   std::function<DisplayMode()> nextMode,
                                   std::function<bool()> wanted) {
  LocalPlayer::Options player;
  player.makeStrip = options.makeStrip;
  player.warmUp = options.warmUp;
  player.warmStep = options.warmStep;
  player.spareWindow = options.spareWindow;
  player.nextMode = std::move(nextMode);
  player.wanted = std::move(wanted);
  return player;
}

// Set by the menu entry's launcher when the site at the program's address
// must not be used (another user serves it, say): why, in UTF-8.
constexpr const char* kSiteRefusedVariable = "QINGYOU_SITE_REFUSED";

// The launcher's reason, taken out of the environment so that nothing the
// program starts inherits it; a fixed text when it is empty or not valid
// UTF-8 (or has characters GBK lacks); nullopt when the variable is unset.
std::optional<Text> TakeSiteRefusal() {
  if (!qEnvironmentVariableIsSet(kSiteRefusedVariable)) return std::nullopt;
  const QByteArray reason = qgetenv(kSiteRefusedVariable);
  qunsetenv(kSiteRefusedVariable);
  const Text text = Utf8ToGbk(std::string_view(reason.constData(), std::size_t(reason.size())));
  return text.empty() ? SiteRefusedMessage() : text;
}

}  // namespace

Program::Program(ProgramOptions options)
    : options_(std::move(options)),
      player_(PlayerOptions(
          options_, [this] { return mode_; }, [this] { return shell_.AnyWindowOpen(); })),
      song_(player_),
      shell_(player_, [this] { return MakeMain(); }) {
  if (!options_.search) {
    searches_ = std::make_unique<SearchRunner>(
        [site = options_.site](const Text& keyword, ResultList& list, FetchCancel& cancel) {
          FetchOptions fetch;
          fetch.cancel = &cancel;
          OnSearchClicked(keyword, list, site, fetch);
        });
    connect(searches_.get(), &SearchRunner::busyChanged, this, [this](bool busy) {
      if (MainWindow* main = Main()) main->ShowBusy(busy);
    });
    // While the user reads the lines, the engine gets ready for the
    // double-click. The list paints first.
    connect(searches_.get(), &SearchRunner::filled, this, [this] {
      if (Main() == nullptr) return;
      Main()->AnnounceSearchResult();
      if (Main()->List()->ItemCount() > 0) player_.WarmUp(kWarmAfterFillMs);
    });
    options_.search = [runner = searches_.get()](const Text& keyword, ResultList& list) {
      runner->Start(keyword, list);
    };
    // Nobody is left to read the lines of a search still running.
    shell_.SetMainClosedListener([this] { searches_->Cancel(); });
  }
}

Program::~Program() {
  // Its lines would go to a list that is about to go; the runner itself
  // waits for its threads when it goes, after the windows.
  if (searches_) searches_->Cancel();
}

MainWindow* Program::MakeMain() {
  try {
    return new MainWindow(
        mode_, options_.search, [this](const ResultList& list) { PlayCurrentLine(list); },
        [this] { ToggleDisplayMode(mode_, [this](DisplayMode mode) { SetDisplayMode(mode); }); });
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

void Program::PlayCurrentLine(const ResultList& list) {
  if (const std::optional<PlayRequest> played =
          OnResultDoubleClicked(list, mode_, player_, options_.site)) {
    song_.Played(*played);
  }
  if (played_) played_(list.CurrentIndex());
}

void Program::SetDisplayMode(DisplayMode mode) {
  mode_ = mode;
  // The information box before it keeps every window from input, but not
  // from the window manager's hands: the main window may have gone.
  if (MainWindow* main = Main()) main->ShowDisplayMode(mode);
}

int RunProgram(int& argc, char** argv, const std::function<void(Program&)>& started,
               ProgramOptions options) {
  PreferXcbPlatform(argc, argv);
  QApplication app(argc, argv);
  LoadQtTranslations(app);
  InstallAccessibility();
  SetProgramWindowIcon();
  QApplication::setDesktopFileName(QString::fromUtf8(kDesktopFileName));
  InstallRuntimeErrorBox();
  // Ends the program, before any window (or search) can reach the site.
  if (const std::optional<Text> refusal = TakeSiteRefusal()) RaiseRuntimeError(0, *refusal);

  Program program(std::move(options));
  if (!program.Windows().OpenMain()) {
    RaiseRuntimeError(0, MainWindowFailedMessage());
  }
  // The desktop's media keys and now-playing panel; without a session bus
  // the program runs as it would anyway.
  std::unique_ptr<MprisService> mpris;
  MediaSession media(program.Windows(), program.Players(), program.Song(),
                     [&mpris](const NowPlaying& now) {
                       if (mpris) mpris->Show(now);
                     });
  mpris = std::make_unique<MprisService>(
      media, MprisService::Names{ToQString(ProgramName()), QString::fromUtf8(kDesktopFileName)});
  mpris->Show(media.Now());
  if (started) started(program);
  const int status = program.Windows().Run();
  // Off the bus before the windows go.
  mpris.reset();
  return status;
}

}  // namespace qingyou
