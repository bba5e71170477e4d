// The program as a media player on the session bus, asked by a client on a
// connection of its own as a desktop's media panel would. These run where
// there is a session bus (the headless harness starts a private one).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/programicon.h"
#include "app/mpris/mprisservice.h"
#include "app/playing/mediasession.h"
#include "app/widgets/resultlistview.h"
#include "player/playerwindow.h"
#include "search/cuttitle.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/waituntil.h"
#include "text/textops.h"
#include "ui/gbk.h"
#include "ui/shelltexts.h"

namespace qingyou {
namespace {

using testing::FakeStrip;
using testing::ProcessDeferredDeletes;
using testing::ShellTest;
using testing::WaitUntil;

// The plain well-known name the first instance is expected to own; a second instance gets a name
// with ".instance" and its process id appended.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.qingyou");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A single limit, twenty seconds, for each bus call and for each wait on the program's state.
constexpr int kLimitMs = 20'000;

// The names the program gives itself.
MprisService::Names Names() {
  // The Identity and DesktopEntry properties are checked against the values built here.
  return {ToQString(ProgramName()), QString::fromUtf8(kDesktopFileName)};
}

// A client of the bus on a connection of its own.
class BusClient {
 public:
  // A named connection of its own, apart from the program's default session connection, so each
  // call goes through the bus daemon the way an outside client's would.
  BusClient()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                           QStringLiteral("mpris-test-client"))) {}
  // Disconnecting by name closes the connection for every holder of that name, which is why copies
  // are deleted.
  ~BusClient() { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client")); }
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;

  [[nodiscard]] QDBusConnection& Bus() { return bus_; }

  // The reply to `message`, waited for while the program's loop runs.
  QDBusMessage Send(const QDBusMessage& message) {
    // An asynchronous call: the service lives in this same process and thread, so blocking here
    // would keep the loop from running and the service from answering.
    QDBusPendingCall pending = bus_.asyncCall(message, kLimitMs);
    // On timeout the result is a default QDBusMessage, whose type is InvalidMessage; the
    // malformed-call test reads that as no answer.
    if (!WaitUntil([&] { return pending.isFinished(); }, kLimitMs)) return {};
    return pending.reply();
  }

  QDBusMessage Call(const QString& interface, const QString& method,
                    const QVariantList& arguments = {}, const QString& service = kService) {
    // Every call targets the same object path, and the program's own service unless another is
    // given.
    QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, interface, method);
    message.setArguments(arguments);
    return Send(message);
  }

  // Property `name` of `interface`; invalid when the call failed.
  QVariant Get(const QString& interface, const QString& name) {
    // Properties.Get takes the interface and property name and wraps the value in a variant.
    const QDBusMessage reply = Call(kProperties, QStringLiteral("Get"), {interface, name});
    // An error reply gives an invalid QVariant, which equals none of the values the tests expect,
    // so the check fails instead of reading a missing argument.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Unwraps the variant the reply carries.
    return reply.arguments().front().value<QDBusVariant>().variant();
  }

  // Metadata is a map of strings to variants, which arrives as a QDBusArgument and has to be
  // unmarshalled into the map.
  QVariantMap Metadata() {
    QVariantMap metadata;
    const QVariant value = Get(kPlayer, QStringLiteral("Metadata"));
    value.value<QDBusArgument>() >> metadata;
    return metadata;
  }

 private:
  QDBusConnection bus_;
};

// Records each PropertiesChanged of the player interface.
class ChangeLog : public QObject {
  Q_OBJECT

 public:
  // Each entry is the changed-properties map of one signal, kept in arrival order.
  std::vector<QVariantMap> changes;

 public slots:
  // The invalidated names are ignored; signals for the root interface are dropped, so only player
  // changes are recorded.
  void Changed(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == kPlayer) changes.push_back(changed);
  }
};

// A program on stand-in strips whose pages hold one media element, playing
// until paused, with the program's media session on the bus.
class MprisTest : public ShellTest {
 protected:
  // Builds in order: the program with fake strips, its main window with three lines, the media
  // session on the program's parts, then the service on that session.
  void SetUp() override {
    // Every test here needs the session bus, so they all stop here when there is none.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    ProgramOptions options = Options();
    // Every strip the program makes is a FakeStrip whose isolated scripts are answered by Page, so
    // the fixture's fields decide what the session reads from the page.
    options.makeStrip = [this](QWidget* parent) -> BrowserStrip* {
      auto* strip = new FakeStrip(parent);
      strip->isolated = [this](const QString& script) { return Page(script); };
      return strip;
    };
    program = std::make_unique<Program>(options);
    main = OpenMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testing::AddNumberedLines(*main->List(), 3));
    // Every state the session publishes is recorded and passed on to the service.
    session = std::make_unique<MediaSession>(program->Windows(), program->Players(),
                                             program->Song(), [this](const NowPlaying& now) {
                                               published.push_back(now);
                                               // The service check covers publications made before
                                               // the service exists or after TearDown has reset it.
                                               if (service) service->Show(now);
                                             });
    service = std::make_unique<MprisService>(*session, Names());
    // Pushes the session's current state once, since any publication made before the service
    // existed reached no one.
    service->Show(session->Now());
    ASSERT_TRUE(service->Active());
  }

  // The service is built on the session, so it goes first, then the session, then the program.
  void TearDown() override {
    service.reset();
    session.reset();
    ShellTest::TearDown();
  }

  // The stand-in page: what the media session's scripts find and do.
  QVariant Page(const QString& script) {
    // A script that mentions pause() pauses the fake page; otherwise one that mentions play()
    // plays it; any other script only reads its state.
    if (script.contains(QStringLiteral("pause()"))) {
      playing = false;
    } else if (script.contains(QStringLiteral("play()"))) {
      playing = true;
    }
    // Every script gets the same compact JSON answer; with the defaults that is
    // {"count":1,"duration":4.5,"playing":true}, since QJsonObject keeps its keys sorted.
    QJsonObject answer;
    answer.insert(QStringLiteral("count"), mediaElements);
    answer.insert(QStringLiteral("playing"), playing);
    answer.insert(QStringLiteral("duration"), durationS);
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
  }

  // There is no windowed player before anything plays or after Stop; the cast holds because
  // makeStrip only makes FakeStrips.
  [[nodiscard]] FakeStrip* Strip() const {
    return program->Players().Windowed() != nullptr
               ? static_cast<FakeStrip*>(program->Players().Windowed()->Strip())
               : nullptr;
  }

  // Polls the property over the bus, so it sees what a client would, not the session's own state.
  bool StatusBecomes(BusClient& client, const QString& status) {
    return WaitUntil(
        [&] { return client.Get(kPlayer, QStringLiteral("PlaybackStatus")).toString() == status; },
        kLimitMs);
  }

  MainWindow* main = nullptr;
  std::unique_ptr<MediaSession> session;
  std::unique_ptr<MprisService> service;
  // The tests change these three fields in the middle of a run to change what the page answers
  // next.
  int mediaElements = 1;
  bool playing = true;
  double durationS = 4.5;
  // Everything the session told the desktop, in order.
  std::vector<NowPlaying> published;
};

TEST_F(MprisTest, TheRootSaysWhoThePlayerIsAndWhatItCanDo) {
  BusClient client;
  const struct {
    const char* name;
    QVariant value;
  } cases[] = {
      {"Identity", QStringLiteral("青柚_歌曲")},
      {"DesktopEntry", QStringLiteral("org.qingyou.qingyou")},
      {"CanRaise", true},
      {"CanQuit", true},
      {"HasTrackList", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client.Get(kRoot, QString::fromLatin1(c.name)), c.value);
  }
  // The first instance owns the plain name, without any suffix.
  EXPECT_EQ(service->ServiceName(), kService);
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanControl")), QVariant(true));
  // Seeking is not offered, and the malformed-call test sends Seek with a bad argument.
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanSeek")), QVariant(false));
}

TEST_F(MprisTest, WhatPlaysIsReadFromThePageAndEveryChangeIsAnnounced) {
  BusClient client;
  ChangeLog log;
  // The slot is matched by its signature, so the arguments of the signal have to fit it.
  ASSERT_TRUE(client.Bus().connect(kService, kPath, kProperties,
                                   QStringLiteral("PropertiesChanged"), &log,
                                   SLOT(Changed(QString, QVariantMap, QStringList))));
  // Before anything plays, the status is Stopped and the track id is the NoTrack path.
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
            QStringLiteral("Stopped"));
  EXPECT_EQ(
      client.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
      QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

  main->List()->PlayItem(1);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  const QVariantMap metadata = client.Metadata();
  EXPECT_EQ(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
            QStringLiteral("/org/qingyou/song/101"));
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("title2"));
  EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 4'500'000);
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanPause")), QVariant(true));

  // The page paused itself: the desktop is told, whoever asked for it.
  playing = false;
  // Nothing was asked of the player: the status changes only because the session keeps reading the
  // page.
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Paused")));
  // The change has to arrive as a PropertiesChanged signal too, not only as a new value to poll.
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const QVariantMap& change : log.changes) {
          if (change.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Paused")) {
            return true;
          }
        }
        return false;
      },
      kLimitMs));

  // A page with no media element: nothing to pause or play.
  mediaElements = 0;
  // With no element the status is Stopped even though the page still says it is playing.
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Stopped")));
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanPause")), QVariant(false));
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanPlay")), QVariant(false));
}

// PlayPause toggles, and a second Pause in a row leaves the player Paused.
TEST_F(MprisTest, PauseAndPlayActOnThePagesMediaFromAnIsolatedScript) {
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  const struct {
    const char* method;
    const char* status;
  } steps[] = {{"Pause", "Paused"},      {"Play", "Playing"}, {"PlayPause", "Paused"},
               {"PlayPause", "Playing"}, {"Pause", "Paused"}, {"Pause", "Paused"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.method);
    // Each method reaches the page as an isolated script, which Page reads as pause() or play().
    const QDBusMessage reply = client.Call(kPlayer, QString::fromLatin1(step.method));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(StatusBecomes(client, QString::fromLatin1(step.status)));
  }
  // The single address is the load made by PlayItem, so no method changed the page's address.
  ASSERT_NE(Strip(), nullptr);
  // Only the page's own element was touched, and never by an address change.
  EXPECT_EQ(Strip()->addresses.size(), 1u);
}

TEST_F(MprisTest, NextAndPreviousPlayTheNeighbouringLinesAsADoubleClickWould) {
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  // The first line has nothing before it, so Previous is not offered.
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanGoPrevious")), QVariant(false));
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanGoNext")), QVariant(true));

  const struct {
    const char* method;
    int line;
    const char* title;
  } steps[] = {{"Next", 1, "title2"},
               {"Next", 2, "title3"},
               {"Next", 2, "title3"},  // the last line: nothing after it
               {"Previous", 1, "title2"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.method);
    (void)client.Call(kPlayer, QString::fromLatin1(step.method));
    // Next and Previous move the list's current line, as a double click would.
    ASSERT_TRUE(WaitUntil([&] { return main->List()->CurrentIndex() == step.line; }, kLimitMs));
    ASSERT_TRUE(WaitUntil(
        [&] {
          return client.Metadata().value(QStringLiteral("xesam:title")).toString() ==
                 QString::fromLatin1(step.title);
        },
        kLimitMs));
    ASSERT_NE(Strip(), nullptr);
    // Line n loads the address ending in songid=100+n, for example songid=102 for the last line.
    EXPECT_TRUE(
        Strip()->Address().toString().endsWith(QStringLiteral("songid=%1").arg(100 + step.line)));
  }
  // Four plays in the same window; the Next on the last line played nothing.
  EXPECT_EQ(Strip()->addresses.size(), 4u);
  // After the last Previous the current line is 1, so there is again a next line.
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanGoNext")), QVariant(true));
}

// The panel offers Next and Previous only where they play something: with
// no line current, Next plays the first line.
TEST_F(MprisTest, CanGoNextAndPreviousAreFalseAtTheEndsOfTheList) {
  // Selecting lines does not play them: the answers follow the list's current line alone.
  BusClient client;
  const struct {
    int current;  // -1: none; -2: the list emptied
    bool next, previous;
  } cases[] = {{-1, true, false}, {2, false, true}, {0, true, false},
               {1, true, true},   {2, false, true}, {-2, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    if (c.current == -2) {
      main->List()->ClearItems();
    } else {
      // SelectItem(-1) stands for no current line, in which case Next offers the first line.
      main->List()->SelectItem(c.current);
    }
    const auto can = [&](const char* name) {
      return client.Get(kPlayer, QString::fromLatin1(name));
    };
    // The properties follow the list with a delay, so the test waits; the message shows the values
    // last seen.
    EXPECT_TRUE(WaitUntil(
        [&] {
          return can("CanGoNext") == QVariant(c.next) &&
                 can("CanGoPrevious") == QVariant(c.previous);
        },
        kLimitMs))
        << "CanGoNext " << can("CanGoNext").toBool() << ", CanGoPrevious "
        << can("CanGoPrevious").toBool();
  }
}

// A page that sounds without any element to read is playing, but offers
// nothing to pause; once quiet it is stopped.
TEST_F(MprisTest, APageSoundingWithoutElementsPlaysWithNothingToPause) {
  BusClient client;
  mediaElements = 0;
  main->List()->PlayItem(0);
  ASSERT_TRUE(WaitUntil([&] { return Strip() != nullptr; }, kLimitMs));
  // With no element to read, the strip's audible flag alone makes the page count as playing.
  Strip()->audible = true;
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanPause")), QVariant(false));
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanPlay")), QVariant(false));
  Strip()->audible = false;
  EXPECT_TRUE(StatusBecomes(client, QStringLiteral("Stopped")));
}

// The next song plays in the same window: until its page answers, nothing
// is known of it, and answers the strip gives to questions asked for the
// song before count for nothing.
TEST_F(MprisTest, ANewSongHasNoStateNorLengthUntilItsOwnPageAnswers) {
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  // The first song's length comes from the page's duration, 4.5 seconds.
  ASSERT_EQ(session->Now().lengthUs, 4'500'000);
  // Holding answers keeps the strip's replies to scripts; the first song's held replies are
  // counted before the next song starts.
  Strip()->holdAnswers = true;
  ASSERT_TRUE(WaitUntil([&] { return !Strip()->held.empty(); }, kLimitMs));
  const std::size_t earlier = Strip()->held.size();

  // The next song's page: paused, nine seconds long.
  playing = false;
  durationS = 9;
  published.clear();
  // Starting the next song resets the session's state right away: song 101, Stopped, no length,
  // nothing to pause.
  main->List()->PlayItem(1);
  ASSERT_EQ(session->Now().songId, 101);
  EXPECT_EQ(session->Now().status, NowPlaying::Status::Stopped);
  EXPECT_EQ(session->Now().lengthUs, 0);
  EXPECT_FALSE(session->Now().canPause);

  // The earlier song's answers, then the new page's.
  Strip()->ReleaseAnswers(earlier);
  Strip()->holdAnswers = false;
  Strip()->ReleaseAnswers();
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Paused")));
  EXPECT_EQ(client.Metadata().value(QStringLiteral("mpris:length")).toLongLong(), 9'000'000);
  // Only what was published after the clear is checked: no state from the earlier song may have
  // leaked into it.
  for (const NowPlaying& now : published) {
    EXPECT_NE(now.status, NowPlaying::Status::Playing) << "song " << now.songId;
    EXPECT_NE(now.lengthUs, 4'500'000) << "song " << now.songId;
  }
}

// A page stuck in a script answers nothing: after kPageAnswerDeadline it is
// no longer shown as playing, and it is again once it answers.
TEST_F(MprisTest, APageThatStopsAnsweringIsNotReportedPlaying) {
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  Strip()->holdAnswers = true;
  // With every answer held back, the status falls to Stopped once the deadline has passed.
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Stopped")));
  EXPECT_EQ(client.Get(kPlayer, QStringLiteral("CanPause")), QVariant(false));
  // The metadata still names the song, though its state is unknown.
  EXPECT_EQ(client.Metadata().value(QStringLiteral("xesam:title")).toString(),
            QStringLiteral("title1"));

  Strip()->holdAnswers = false;
  Strip()->ReleaseAnswers();
  EXPECT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
}

// A title cut where its line was made reaches the panel as the list shows it.
TEST_F(MprisTest, TheTitleIsTheLinesOwnCutTitle) {
  // A title three times the longest is cut to kLongestTitle - 1 characters followed by an
  // ellipsis.
  const Text cut = CutTitle(Text::FromBytes(std::string(3 * kLongestTitle, 'x')));
  main->List()->ClearItems();
  // The line is built as the result lines are, a number and spaces before the cut title, with song
  // id 100.
  ASSERT_EQ(main->List()->AddItem(TextConcat(Text("1     "), cut), 100, cut), 0);
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  const QString title = client.Metadata().value(QStringLiteral("xesam:title")).toString();
  EXPECT_EQ(title, QString(kLongestTitle - 1, QLatin1Char('x')) + QStringLiteral("…"));
}

// Stop closes only the player window, while the main window stays; Quit closes every window.
TEST_F(MprisTest, StopClosesThePlayerWindowAndQuitClosesEveryWindow) {
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  (void)client.Call(kPlayer, QStringLiteral("Stop"));
  ASSERT_TRUE(WaitUntil([&] { return program->Players().Windowed() == nullptr; }, kLimitMs));
  EXPECT_TRUE(StatusBecomes(client, QStringLiteral("Stopped")));
  EXPECT_NE(program->Main(), nullptr);

  main->List()->PlayItem(1);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  (void)client.Call(kRoot, QStringLiteral("Quit"));
  EXPECT_TRUE(WaitUntil([&] { return !program->Windows().AnyWindowOpen(); }, kLimitMs));
}

TEST_F(MprisTest, RaiseBringsTheMainWindowBackFromTheTaskBar) {
  BusClient client;
  // Raise is tested from a minimized main window, as if it had been sent to the task bar.
  main->showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return main->isMinimized(); }, kLimitMs));
  const QDBusMessage reply = client.Call(kRoot, QStringLiteral("Raise"));
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return !main->isMinimized() && main->isVisible(); }, kLimitMs));
  EXPECT_EQ(program->Main(), main);
}

// The second service is built on its own connection, so the plain name is already taken by the
// first one.
TEST_F(MprisTest, ASecondPlayerTakesANameOfItsOwnAndNoBusLeavesItOff) {
  // Another instance of the program: a connection of its own.
  {
    const MprisService second(*session, Names(),
                              QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                            QStringLiteral("second-instance")));
    ASSERT_TRUE(second.Active());
    EXPECT_EQ(second.ServiceName(),
              kService + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
  }
  // The service goes out of scope above, before its connection is dropped here.
  QDBusConnection::disconnectFromBus(QStringLiteral("second-instance"));

  // A connection of an unknown name is not connected, so the service stays inactive and owns no
  // name.
  const MprisService offTheBus(*session, Names(), QDBusConnection(QStringLiteral("no such bus")));
  EXPECT_FALSE(offTheBus.Active());
  EXPECT_TRUE(offTheBus.ServiceName().isEmpty());
}

// Each malformed call gets an answer of some kind, error or not, and the player keeps answering
// afterwards.
TEST_F(MprisTest, MalformedCallsAndAStormOfThemLeaveThePlayerAnswering) {
  BusClient client;
  main->List()->PlayItem(0);
  ASSERT_TRUE(StatusBecomes(client, QStringLiteral("Playing")));
  const struct {
    const char* what;
    QString interface;
    QString method;
    QVariantList arguments;
  } calls[] = {
      {"arguments to a method that takes none",
       kPlayer,
       QStringLiteral("Next"),
       {42, QStringLiteral("x")}},
      {"a string where a position goes", kPlayer, QStringLiteral("Seek"), {QStringLiteral("far")}},
      {"a position with no track", kPlayer, QStringLiteral("SetPosition"), {7}},
      {"an unknown method", kPlayer, QStringLiteral("Explode"), {}},
      {"an unknown interface", QStringLiteral("org.example.Nope"), QStringLiteral("Next"), {}},
      {"a property of no interface",
       kProperties,
       QStringLiteral("Get"),
       {QStringLiteral("org.example.Nope"), QStringLiteral("Identity")}},
      {"a read-only property set",
       kProperties,
       QStringLiteral("Set"),
       {kPlayer, QStringLiteral("PlaybackStatus"),
        QVariant::fromValue(QDBusVariant(QStringLiteral("Playing")))}},
      {"GetAll with no interface", kProperties, QStringLiteral("GetAll"), {}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    const QDBusMessage reply = client.Call(c.interface, c.method, c.arguments);
    // Any reply counts, error replies included; only a timeout fails this check.
    EXPECT_NE(reply.type(), QDBusMessage::InvalidMessage) << "no answer";
    EXPECT_EQ(client.Get(kRoot, QStringLiteral("Identity")), QVariant(QStringLiteral("青柚_歌曲")));
  }
  // Next sent with stray arguments did not move the current line.
  EXPECT_EQ(main->List()->CurrentIndex(), 0);

  // A storm of play-pause requests: every one is answered, and the window
  // still answers the bus afterwards.
  std::vector<QDBusPendingCall> storm;
  // Five hundred calls are sent without waiting for any of them, with sixty seconds for all to
  // finish.
  for (int i = 0; i < 500; ++i) {
    storm.push_back(client.Bus().asyncCall(
        QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("PlayPause"))));
  }
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const QDBusPendingCall& call : storm) {
          if (!call.isFinished()) return false;
        }
        return true;
      },
      60'000));
  EXPECT_EQ(client.Get(kRoot, QStringLiteral("Identity")), QVariant(QStringLiteral("青柚_歌曲")));
  // The toggles paused and played the page but did not close the player window.
  EXPECT_NE(program->Players().Windowed(), nullptr);
}

}  // namespace
}  // namespace qingyou

#include "mpris_test.moc"
