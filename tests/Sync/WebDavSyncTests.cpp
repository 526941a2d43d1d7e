// Sync cycles between homes through real WebDAV servers started here.
#include <gtest/gtest.h>

#include <fstream>

#include "Core/Base/AtomicFile.h"
#include "Core/Sync/PreferenceSync.h"
#include "Core/Sync/SyncDocument.h"
#include "Platform/Fake/FakeSyncServer.h"
#include "tests/Sync/ForwardingServer.h"
#include "tests/Sync/SyncHome.h"
#include "tests/Sync/WebDavPeers.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Kind = WebDavPeer::Kind;

// A missing or unreadable file comes back as empty text, so a comparison on it fails as an
// ordinary expectation instead of reading an empty optional.
std::string slurpFile(const fs::path& path) { return AtomicFile::read(path).value_or(""); }

// Counts the records by listing the folder the server serves, not by asking over WebDAV, so the
// figure doesn't depend on the client under test. The directory iterator throws when the captures
// folder isn't there, so call this only after a cycle has published something.
std::size_t recordsOn(const WebDavPeer& peer) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(peer.served() / "Pictrove" / "captures"))
    count += entry.path().extension() == ".json";
  return count;
}

// Runs each test once per kind of server, on a peer made fresh in SetUp, so no test sees another's
// files. The homes talk to that peer through sync(), or through a wrapping server where a test
// must watch or disturb the writes.
class WebDavSync : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running, so the null peer is never
    // used.
    if (!WebDavPeer::installed(GetParam())) GTEST_SKIP() << WebDavPeer::name(GetParam()) << " is not installed";
    peer = std::make_unique<WebDavPeer>(GetParam());
    ASSERT_TRUE(WebDavPeer::installed(GetParam()));
  }

  SyncCycle::Output sync(SyncHome& home) { return home.sync(peer->address(), WebDavPeer::user, WebDavPeer::password); }

  std::unique_ptr<WebDavPeer> peer;
};

TEST_P(WebDavSync, TwoHomesConvergeSettingsCapturesAndFiles) {
  SyncHome a("Desk"), b("Laptop", 2'000'000);
  a.settings.filenamePattern = "desk {date}";
  a.settings.historyLimit = 77;  // stamped before b's change, so b's wins
  Uuid shot = a.capture("Shot one.png", std::string(5000, 'p')).id;
  a.capture("Clip.mp4", "movie bytes");
  b.capture("From laptop.png", "laptop bytes");

  // The order matters: a publishes, b takes that in and publishes its own, and only a's second
  // cycle can see what b added.
  ASSERT_FALSE(sync(a).error) << peer->errors();
  b.settings.historyLimit = 12;
  ASSERT_FALSE(sync(b).error) << peer->errors();
  ASSERT_FALSE(sync(a).error) << peer->errors();

  EXPECT_EQ(b.settings.filenamePattern, "desk {date}");
  EXPECT_EQ(a.settings.historyLimit, 12);
  EXPECT_EQ(b.settings.historyLimit, 12);
  // Remote holds the other computers' captures and not the home's own: b lists a's two, a lists
  // b's one.
  ASSERT_EQ(b.state.remote.size(), 2u);
  ASSERT_EQ(a.state.remote.size(), 1u);
  EXPECT_EQ(a.state.remote.begin()->second.deviceName, "Laptop");

  // Files arrive whole, under their own names, with nothing half-written left.
  auto file = SyncCycle::localFile(b.filesFolder(), b.state.remote.at(shot));
  ASSERT_TRUE(file);
  EXPECT_EQ(slurpFile(*file), std::string(5000, 'p'));
  for (const auto& entry : fs::recursive_directory_iterator(b.filesFolder()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();

  // A capture that leaves a's history leaves b, with its file.
  Uuid gone = shot;
  // Dropping the entry from the history is all a does to delete. Its next cycle has to take the
  // record off the server before b's cycle can notice that it is gone, so a syncs first below.
  a.history.erase(std::remove_if(a.history.begin(), a.history.end(), [&](auto& e) { return e.id == gone; }),
                  a.history.end());
  ASSERT_FALSE(sync(a).error);
  ASSERT_FALSE(sync(b).error);
  EXPECT_EQ(b.state.remote.count(gone), 0u);
  // Files are kept in a folder named after the capture's id, and the folder has to go as well as
  // the file in it.
  EXPECT_FALSE(fs::exists(b.filesFolder() / gone.string()));
  // Three captures were published and one withdrawn, leaving the clip and the laptop's.
  EXPECT_EQ(recordsOn(*peer), 2u);
}

TEST_P(WebDavSync, AnUnchangedCycleReadsNoRecords) {
  SyncHome a("Desk"), b("Laptop");
  for (int i = 0; i < 5; ++i) a.capture("shot " + std::to_string(i) + ".png", "x");
  ASSERT_FALSE(sync(a).error);
  ASSERT_FALSE(sync(b).error);
  WebDavServer inner({peer->address(), WebDavPeer::user, WebDavPeer::password});
  ForwardingServer watched(inner);
  // Copied first, because the sync call replaces b.state and there would be nothing left to
  // compare with.
  auto before = b.state;
  ASSERT_FALSE(b.sync(watched).error);
  // With nothing changed on either side the cycle must not write at all, not even the same content
  // again.
  EXPECT_EQ(watched.writes(), 0);
  EXPECT_EQ(b.state.remote, before.remote);
}

TEST_P(WebDavSync, ServerKilledMidCycleLosesAndRepeatsNothing) {
  SyncHome a("Desk"), b("Laptop");
  // Without the files the writes are nearly all records, so the server's end at write 120 falls in
  // the middle of publishing them.
  a.preferences.historyFiles = false;
  for (int i = 0; i < 300; ++i) a.capture("shot " + std::to_string(i) + ".png", "x");
  {
    WebDavServer inner({peer->address(), WebDavPeer::user, WebDavPeer::password});
    ForwardingServer watched(inner);
    // The hook runs before the write is passed on, so the write that finds the server dead is
    // itself one that fails.
    watched.onWrite = [&](const std::string&, int count) {
      if (count == 120) peer->kill();
    };
    auto out = a.sync(watched);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, SyncServerError::unreachable);
    // What was published before the failure must be kept in the state, or the next cycle would
    // start over. The lower bound is 100 and not 120 to leave room for writes that aren't records.
    EXPECT_GT(a.state.published.size(), 100u);
    EXPECT_LT(a.state.published.size(), 300u);
  }
  // The same peer starts again over the files it already served. Ending with exactly 300 records
  // shows that the second cycle added the rest and doubled none.
  ASSERT_TRUE(peer->start()) << peer->errors();
  ASSERT_FALSE(sync(a).error) << peer->errors();
  EXPECT_EQ(a.state.published.size(), 300u);
  EXPECT_EQ(recordsOn(*peer), 300u);
  ASSERT_FALSE(sync(b).error);
  EXPECT_EQ(b.state.remote.size(), 300u);
}

TEST_P(WebDavSync, DamagedFilesOnTheServerAreSkippedOrMended) {
  SyncHome a("Desk"), b("Laptop");
  a.settings.filenamePattern = "desk {date}";
  a.capture("good.png", "good");
  ASSERT_FALSE(sync(a).error);
  // A record and the settings cut short by writes that died half way.
  Uuid broken = Uuid::random();
  // The file name and the id are well formed and the text ends inside a key, so it is the parsing
  // that has to turn this record away.
  peer->plant("Pictrove/captures/" + broken.string() + ".json", "{\"id\":\"" + broken.string() + "\",\"ki");
  std::string settings = slurpFile(peer->served() / "Pictrove/settings.json");
  peer->plant("Pictrove/settings.json", settings.substr(0, settings.size() / 2));

  auto out = sync(b);
  ASSERT_FALSE(out.error) << peer->errors();
  EXPECT_EQ(b.state.remote.size(), 1u);
  EXPECT_EQ(b.state.remote.count(broken), 0u);
  // b wrote its whole document over the broken one; a puts back what only it had.
  ASSERT_TRUE(SyncDocument::read(slurpFile(peer->served() / "Pictrove/settings.json")));
  // b couldn't learn the pattern from the broken document, so a must sync first to put it back and
  // b after that to read it.
  ASSERT_FALSE(sync(a).error);
  ASSERT_FALSE(sync(b).error);
  EXPECT_EQ(b.settings.filenamePattern, "desk {date}");
}

TEST_P(WebDavSync, BadAnswersChangeNothingAndTheNextGoodCycleCompletes) {
  using Fault = BadAnswerServer::Fault;
  // Pairs what the server does wrong with the error the cycle must report. A server error counts
  // as unreachable, like a port where nobody listens, while an answer that can't be read is a bad
  // one.
  const std::pair<Fault, SyncServerError> cases[] = {
      {Fault::htmlPage, SyncServerError::badAnswer},
      {Fault::serverError, SyncServerError::unreachable},
      {Fault::truncated, SyncServerError::badAnswer},
      {Fault::oversized, SyncServerError::tooLarge},
  };
  SyncHome a("Desk"), b("Laptop");
  // One good cycle first gives b something to lose; with an empty state the comparisons below
  // would hold even if the bad answer had wiped it.
  a.capture("one.png", "1");
  ASSERT_FALSE(sync(a).error);
  ASSERT_FALSE(sync(b).error);
  for (const auto& [fault, expected] : cases) {
    SCOPED_TRACE(int(fault));
    BadAnswerServer bad(fault);
    // Taken anew in each round, since the good cycle at the end of the round before has moved the
    // state on.
    auto before = b.state;
    auto settings = b.settings;
    auto out = b.sync(bad.address(), WebDavPeer::user, WebDavPeer::password);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, expected);
    EXPECT_FALSE(out.adopt);
    EXPECT_EQ(b.state.remote, before.remote);
    EXPECT_EQ(b.state.published, before.published);
    // A token that moved on after a bad answer could make the next cycle pass over changes b never
    // received.
    EXPECT_EQ(b.state.changeToken, before.changeToken);
    EXPECT_EQ(b.settings, settings);
    // Gives the good cycle something new to fetch. The name repeats but the id doesn't, so b's
    // remote grows from 1 to 2, 3, 4 and 5 over the four rounds.
    a.capture("more.png", "2");
    ASSERT_FALSE(sync(a).error);
    ASSERT_FALSE(sync(b).error);
    EXPECT_EQ(b.state.remote.size(), a.history.size());
  }
}

TEST_P(WebDavSync, ARefusedLoginIsNoAccountAndAnUnreachableServerIsNot) {
  SyncHome a("Desk");
  auto refused = a.sync(peer->address(), WebDavPeer::user, "wrong");
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(*refused.error, SyncServerError::noAccount);
  EXPECT_EQ(refused.accountAvailable, false);
  // A free port has no listener, so the connection itself fails and no login is ever judged.
  auto nobody = a.sync("http://127.0.0.1:" + std::to_string(freePort()) + "/", WebDavPeer::user, WebDavPeer::password);
  ASSERT_TRUE(nobody.error);
  EXPECT_EQ(*nobody.error, SyncServerError::unreachable);
  EXPECT_FALSE(nobody.accountAvailable);
}

TEST_P(WebDavSync, DownloadsStopAtTheLimitAndLeaveNothing) {
  peer->plant("big.bin", std::string(10000, 'b'));
  WebDavServer server({peer->address(), WebDavPeer::user, WebDavPeer::password});
  TemporaryFolder scratch;
  auto to = scratch.path() / "big.bin.part";
  // One byte under the file's size is already too much, and what had been fetched by then must be
  // removed.
  EXPECT_EQ(server.download("big.bin", 9999, to), DownloadFailure{SyncServerError::tooLarge});
  EXPECT_FALSE(fs::exists(to));
  // The limit is inclusive: 10000 bytes pass a limit of 10000. An empty result means success.
  EXPECT_EQ(server.download("big.bin", 10000, to), std::nullopt);
  EXPECT_EQ(fs::file_size(to), 10000u);
  // Masking with all drops the set-id and sticky bits, so exactly the owner's read and write
  // remain to compare.
  EXPECT_EQ(fs::status(to).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A file of another computer that can't be written here is this disk's
// problem: it is skipped and reported, the run goes on and this computer's
// captures still reach the server. A name of 254 bytes is legal and arrives.
TEST_P(WebDavSync, AFileThisDiskRefusesIsSkippedAndPublishingGoesOn) {
  SyncHome desk("Desk"), laptop("Laptop");
  // 250 bytes and the 4 of the extension make 254, one under the 255 that common file systems
  // allow. A temporary name made by adding .part to it would be 259 bytes and couldn't be created.
  const std::string longName = std::string(250, 'n') + ".png";
  Uuid longOne = desk.capture(longName, "long name bytes").id;
  Uuid blocked = desk.capture("Blocked.png", "blocked bytes").id;
  ASSERT_FALSE(sync(desk).error) << peer->errors();
  // Something of this computer's own stands where the file would go.
  fs::create_directories(laptop.filesFolder() / blocked.string() / "Blocked.png" / "mine");
  laptop.capture("From laptop.png", "laptop bytes");

  auto out = sync(laptop);
  ASSERT_FALSE(out.error) << message(*out.error);
  ASSERT_EQ(out.unwritable.size(), 1u);
  EXPECT_EQ(out.unwritable.front().first, blocked);
  // Two records of the desk's and one of the laptop's: the refused file didn't stop the
  // publishing.
  EXPECT_EQ(recordsOn(*peer), 3u);
  EXPECT_EQ(laptop.state.published.size(), 1u);
  EXPECT_EQ(slurpFile(laptop.filesFolder() / longOne.string() / longName), "long name bytes");
  EXPECT_TRUE(fs::exists(laptop.filesFolder() / blocked.string() / "Blocked.png" / "mine"));
  for (const auto& entry : fs::recursive_directory_iterator(laptop.filesFolder()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();

  // Remembered: not tried again, and the next capture goes out too.
  laptop.capture("Second.png", "second");
  // Runs the cycle directly, because the ids refused earlier are part of the input and it is the
  // caller who has to remember them between runs.
  SyncCycle::Input input = laptop.input();
  input.unwritable = {blocked};
  WebDavServer server({peer->address(), WebDavPeer::user, WebDavPeer::password});
  ForwardingServer watched(server);
  out = SyncCycle::run(watched, input);
  ASSERT_FALSE(out.error);
  // Only files refused in this run are reported, so one passed in as known doesn't come up again.
  EXPECT_TRUE(out.unwritable.empty());
  EXPECT_EQ(recordsOn(*peer), 4u);
}

// Downloads stop at the run's budget, the rest coming with the next runs,
// and never eat into the room the disk must keep.
TEST_P(WebDavSync, DownloadsStayWithinTheRunsBudgetAndTheDisksRoom) {
  SyncHome desk("Desk"), laptop("Laptop");
  for (int i = 0; i < 5; ++i) desk.capture("shot " + std::to_string(i) + ".png", std::string(1000, char('a' + i)));
  ASSERT_FALSE(sync(desk).error) << peer->errors();
  auto filesHere = [&] {
    std::size_t count = 0;
    // The folder may not exist before the first download, and the iterator would throw on it.
    if (fs::exists(laptop.filesFolder()))
      for (const auto& entry : fs::recursive_directory_iterator(laptop.filesFolder())) count += entry.is_regular_file();
    return count;
  };
  auto runWith = [&](std::int64_t budget, std::optional<std::int64_t> keepFree) {
    SyncCycle::Input input = laptop.input();
    input.downloadBudget = budget;
    input.keepFree = keepFree;
    WebDavServer server({peer->address(), WebDavPeer::user, WebDavPeer::password});
    SyncCycle::Output out = SyncCycle::run(server, input);
    // Carries the state into the next run, as the budget test needs each run to go on from where
    // the last one stopped.
    laptop.state = out.state;
    return out;
  };

  // No room to spare: nothing comes, the captures are still listed, and the stop is reported.
  auto out = runWith(1'000'000, std::int64_t(1) << 60);
  ASSERT_FALSE(out.error);
  EXPECT_TRUE(out.stoppedForSpace);
  EXPECT_EQ(laptop.state.remote.size(), 5u);
  EXPECT_EQ(filesHere(), 0u);

  // Each file has 1000 bytes. Under a budget of 2500 two fit and a third would make 3000, so the
  // runs end with 2, 4 and then all 5 files.
  const std::size_t expected[] = {2, 4, 5};
  for (std::size_t after : expected) {
    out = runWith(2500, std::nullopt);
    ASSERT_FALSE(out.error);
    // Stopping at the budget is the normal course and must not be reported as a lack of room.
    EXPECT_FALSE(out.stoppedForSpace);
    EXPECT_EQ(filesHere(), after);
  }
}

// A record whose tag no longer matches (a write that died half way, or
// Apache's weak tags within a second of a write) is written over by a run
// straight after, which this run must ask for.
TEST(SyncCycleAnswers, ARecordThatMetAChangedTagIsPublishedByTheRunAskedFor) {
  FakeSyncServer server;
  SyncHome a("Desk");
  a.preferences.historyFiles = false;
  for (int i = 0; i < 3; ++i) a.capture("shot " + std::to_string(i) + ".png", "x");
  ASSERT_FALSE(a.sync(server).error);
  // The published record still says 640, so this change is what gives the next cycle a record to
  // write.
  a.history.front().pixelWidth = 800;
  bool once = true;
  server.beforeWrite = [&](const std::string& path) {
    // Putting the same bytes back changes the tag and nothing else. The flag is cleared by the
    // first write whatever its path, so the record has to be the first thing this cycle writes for
    // the clash to happen.
    if (once && path.find("captures/") != std::string::npos) server.put(path, server.files[path].bytes);
    once = false;
  };
  auto out = a.sync(server);
  EXPECT_FALSE(out.error);
  EXPECT_TRUE(out.runAgain);
  // The state must go on saying 640 after the failed write; recording 800 would make the next run
  // think there was nothing left to publish.
  EXPECT_EQ(a.state.published.at(a.history.front().id).pixelWidth, 640);
  ASSERT_FALSE(a.sync(server).error);
  EXPECT_EQ(a.state.published.at(a.history.front().id).pixelWidth, 800);
}

// The name of the server becomes the end of each test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, WebDavSync, ::testing::Values(Kind::rclone, Kind::apache),
                         [](const auto& info) { return std::string(WebDavPeer::name(info.param)); });

// rclone ignores If-Match, so the race runs against Apache: another computer
// writes the settings between our read and our write.
TEST(WebDavSyncConflict, AWriteBetweenOurReadAndOurWriteIsMergedNotOverwritten) {
  if (!WebDavPeer::installed(Kind::apache)) GTEST_SKIP();
  WebDavPeer peer(Kind::apache);
  SyncHome a("Desk"), b("Laptop");
  // Both homes sync before either changes anything, so each later edit is a change of one setting
  // on top of a shared document.
  ASSERT_FALSE(a.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error) << peer.errors();
  ASSERT_FALSE(b.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error);

  a.settings.filenamePattern = "desk {date}";
  b.settings.historyLimit = 9;
  WebDavServer inner({peer.address(), WebDavPeer::user, WebDavPeer::password});
  ForwardingServer watched(inner);
  bool raced = false;
  watched.onWrite = [&](const std::string& path, int) {
    // The flag lets only a's first settings write be raced. b syncs straight with the peer and not
    // through the watched server, so its own writes don't come back into this hook.
    if (path != "Pictrove/settings.json" || raced) return;
    raced = true;
    // Past the second of a's read, so the tag a holds is a strong one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(b.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error);
  };
  auto out = a.sync(watched);
  ASSERT_FALSE(out.error);
  EXPECT_TRUE(out.runAgain);
  auto between = SyncDocument::read(slurpFile(peer.served() / "Pictrove/settings.json"));
  ASSERT_TRUE(between);
  // Applied over default preferences, so the limit is read from the document and not from either
  // home.
  EXPECT_EQ(PreferenceSync::apply(*between, CapturePreferences{}).historyLimit, 9);

  // a first, to take in b's limit and write its pattern beside it; b can pick up the pattern only
  // after that.
  ASSERT_FALSE(a.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error);
  ASSERT_FALSE(b.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error);
  EXPECT_EQ(a.settings.historyLimit, 9);
  EXPECT_EQ(b.settings.filenamePattern, "desk {date}");
}

}  // namespace
}  // namespace pictrove
