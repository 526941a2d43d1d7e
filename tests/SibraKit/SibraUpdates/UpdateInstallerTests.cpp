// One update from the feed to the exchanged folder, against an HTTPS server
// on 127.0.0.1: only a newer, whole, signed Pictrove is installed; every
// other case leaves the installed tree as it was and nothing behind.
#include <gtest/gtest.h>

#include <functional>

#include "SibraKit/SibraUpdates/UpdateInstaller.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UpdateServer.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Holds an installed copy, a runtime folder and a server to update from. A test serves an archive,
// then a feed that describes it, installs the old version with that feed's address, and calls
// `update`. Archive, length, signature and feed are made separately, so a case can make just one
// of them wrong.
class UpdateInstall : public ::testing::Test {
 protected:
  // One server serves all tests of the suite. Its folder is made first and deleted last, because
  // the server works in it.
  static void SetUpTestSuite() {
    serverFolder = new TemporaryFolder;
    server = new UpdateServer(serverFolder->path());
  }
  static void TearDownTestSuite() {
    delete server;
    delete serverFolder;
  }

  // Only the parent of the installed folder is made here; `install` makes the folder itself. The
  // XDG base directory rules want the runtime folder to be open to its owner alone, hence the
  // mode.
  void SetUp() override {
    fs::create_directories(installed.parent_path());
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
  }

  // The installed 1.0.0 (1) with `feed` as its feed.
  void install(const std::string& feed) {
    // The bundle is given the server's own public key, so what `server->sign` signs by default is
    // accepted and what the "stranger" key signs is not.
    makeBundle(installed, "1.0.0", "1", feed, server->publicKey(), "#!/bin/sh\necho old\n");
  }

  // A served archive of Pictrove `version` (`build`); its length.
  std::int64_t serveBundle(const std::string& name, const std::string& version, const std::string& build,
                           const std::string& identifier = "dev.lumvik.pictrove",
                           const std::function<void(const fs::path&)>& extra = nullptr) {
    // Named after the archive, so several archives made in one test don't share a source folder.
    fs::path folder = scratch.path() / ("made-" + name);
    fs::remove_all(folder);
    makeBundle(folder, version, build, "https://example.invalid/feed.json", server->publicKey(),
               "#!/bin/sh\necho new\n", identifier);
    // Runs after the bundle is made and before it is packed, so the change is part of the archive
    // that gets signed.
    if (extra) extra(folder);
    return server->pack(folder, name);
  }

  void serveFeed(const std::string& name, const std::string& version, const std::string& build,
                 const std::string& archive, std::int64_t length, const std::string& signature) {
    // Nothing is checked against the archive here: a length or signature that doesn't fit goes out
    // as given, which the cases rely on.
    Json feed{{"version", version}, {"build", build},         {"archive", archive},
              {"length", length},   {"signature", signature}, {"notes", "What changed."}};
    server->serve(name, feed.dump());
  }

  // SSL_CERT_FILE names the certificates OpenSSL trusts, here the server's own. Without it the
  // connection is refused, which one of the cases below uses.
  Environment trusting() const {
    return environmentOf({"SSL_CERT_FILE=" + server->certificate().string(), "XDG_RUNTIME_DIR=" + runtime.string()});
  }

  // Check, then download, verify, unpack and exchange as far as it goes;
  // the problem that stopped it, or nothing when it was installed.
  std::variant<std::monostate, UpToDate, UpdateProblem> update(Environment environment,
                                                               std::chrono::seconds stall = std::chrono::seconds(30)) {
    // Goes through the stages in order and returns at the first that stops. `finish` is called
    // only after `swapIn` reported no problem, so a failed exchange never reaches it.
    auto host = UpdateHost::read(installed);
    EXPECT_TRUE(host);
    UpdateInstaller installer(*host, downloads, std::move(environment));
    // The time without progress after which a download is given up; the stalling case lowers it to
    // one second so the test needn't wait for thirty.
    installer.archiveLimits.stall = stall;
    auto checked = installer.check();
    if (auto* problem = std::get_if<UpdateProblem>(&checked)) return *problem;
    if (std::holds_alternative<UpToDate>(checked)) return UpToDate{};
    auto prepared = installer.prepare(std::get<UpdateFeed>(checked));
    if (auto* problem = std::get_if<UpdateProblem>(&prepared)) return *problem;
    StagedUpdate staged = std::get<StagedUpdate>(prepared);
    if (auto problem = installer.swapIn(staged)) return *problem;
    UpdateInstaller::finish(staged);
    return std::monostate{};
  }

  // Static because GoogleTest makes a new fixture object for each test, while the server has to
  // outlive them all.
  static inline TemporaryFolder* serverFolder = nullptr;
  static inline UpdateServer* server = nullptr;
  // Must stay first: members are initialised in the order they are declared, `installed` and
  // `runtime` build on its path, and `downloads` builds on `runtime`.
  TemporaryFolder scratch;
  fs::path installed = scratch.path() / "apps" / "Pictrove";
  fs::path runtime = scratch.path() / "run";
  fs::path downloads = runtime / "pictrove" / "Pictrove Updates";
};

TEST_F(UpdateInstall, ANewerSignedVersionReplacesTheFolderAndLeavesNothingBehind) {
  // The archive has to be served before it can be signed, and both its length and signature are
  // needed for the feed.
  std::int64_t length = serveBundle("good.tar.xz", "1.1.0", "2");
  serveFeed("good.json", "1.1.0", "2", server->address("good.tar.xz"), length, server->sign("good.tar.xz"));
  install(server->address("good.json"));
  auto result = update(trusting());
  ASSERT_TRUE(std::holds_alternative<std::monostate>(result)) << sentence(std::get<UpdateProblem>(result));
  auto host = UpdateHost::read(installed);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->shortVersion, "1.1.0");
  // The old program says "echo old" and the served one "echo new", so this shows that the files
  // were exchanged and not only the version read from them.
  EXPECT_EQ(slurp(installed / "Pictrove"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(fs::status(installed / "Pictrove").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fs::status(installed).permissions(), fs::perms(0755));
  // One name only: neither the old version nor a folder used for the exchange may stay beside the
  // new one.
  EXPECT_EQ(namesIn(installed.parent_path()), std::vector<std::string>{"Pictrove"});
  EXPECT_TRUE(namesIn(downloads).empty());
}

TEST_F(UpdateInstall, AnythingButANewerWholeSignedPictroveLeavesTheTreeAsItWas) {
  std::int64_t length = serveBundle("next.tar.xz", "1.1.0", "2");
  // A valid signature of the whole archive, reused by the cases whose fault lies elsewhere, so
  // that it can't be the reason they are refused.
  const std::string good = server->sign("next.tar.xz");
  std::string bytes = slurp(server->served() / "next.tar.xz");
  server->serve("half.tar.xz", bytes.substr(0, bytes.size() / 2));
  std::string tampered = bytes;
  // Flips one bit and keeps the length, so the length check passes and the signature has to catch
  // it.
  tampered[tampered.size() / 3] ^= 0x20;
  server->serve("tampered.tar.xz", tampered);
  std::int64_t olderLength = serveBundle("older.tar.xz", "0.9.0", "1");
  std::int64_t otherLength = serveBundle("other.tar.xz", "1.1.0", "2", "org.example.other");
  // Packed with the link already inside and signed with the right key, so only the check of the
  // archive's contents can refuse it.
  std::int64_t linkLength = serveBundle("link.tar.xz", "1.1.0", "2", "dev.lumvik.pictrove",
                                        [](const fs::path& f) { fs::create_directory_symlink("/etc", f / "etc"); });
  fs::path otherKey = server->makeSigningKey("stranger");

  // `feed` is a function, so files are served when the case's turn comes. Without an `environment`
  // the trusting one is used.
  struct Case {
    const char* what;
    std::function<std::string()> feed;  // serves what the case needs; the feed's address
    std::variant<UpToDate, UpdateProblem> outcome;
    std::function<Environment()> environment = nullptr;
    std::chrono::seconds stall{30};
  };
  auto feed = [&](const char* name, const char* version, const char* build, std::string archive, std::int64_t len,
                  std::string signature) {
    serveFeed(name, version, build, archive, len, signature);
    return server->address(name);
  };
  // Each case gets past the earlier checks and fails at one. The half archive shows it: announced
  // with the full length it is a length mismatch, but announced with its own length and signature
  // it passes both checks and fails when unpacked. The older archive under a newer feed is
  // likewise whole and signed, and is refused for the version inside it. A length announced 100
  // bytes short makes the download too large.
  Case cases[] = {
      {"the same version", [&] { return feed("same.json", "1.0.0", "1", server->address("next.tar.xz"), length, good); },
       UpToDate{}},
      {"a downgrade", [&] { return feed("down.json", "0.9.0", "1", server->address("older.tar.xz"), olderLength,
                                        server->sign("older.tar.xz")); },
       UpdateProblem::downgrade},
      {"a bad signature", [&] { return feed("bad.json", "1.1.0", "2", server->address("tampered.tar.xz"), length, good); },
       UpdateProblem::badSignature},
      {"signed by another key", [&] { return feed("stranger.json", "1.1.0", "2", server->address("next.tar.xz"), length,
                                                  server->sign("next.tar.xz", otherKey)); },
       UpdateProblem::badSignature},
      {"an older signed archive announced as newer",
       [&] { return feed("lie.json", "1.1.0", "2", server->address("older.tar.xz"), olderLength,
                         server->sign("older.tar.xz")); },
       UpdateProblem::versionMismatch},
      {"a signed archive of another application",
       [&] { return feed("other.json", "1.1.0", "2", server->address("other.tar.xz"), otherLength,
                         server->sign("other.tar.xz")); },
       UpdateProblem::notOurBundle},
      {"a signed archive with a link leading out",
       [&] { return feed("link.json", "1.1.0", "2", server->address("link.tar.xz"), linkLength,
                         server->sign("link.tar.xz")); },
       UpdateProblem::unsafeArchive},
      {"a truncated archive", [&] { return feed("half.json", "1.1.0", "2", server->address("half.tar.xz"), length, good); },
       UpdateProblem::lengthMismatch},
      {"a truncated archive signed as it is",
       [&] { return feed("halfsigned.json", "1.1.0", "2", server->address("half.tar.xz"),
                         std::int64_t(bytes.size() / 2), server->sign("half.tar.xz")); },
       UpdateProblem::archiveUnreadable},
      {"more bytes than announced",
       [&] { return feed("long.json", "1.1.0", "2", server->address("next.tar.xz"), length - 100, good); },
       UpdateProblem::tooLarge},
      {"the server closing mid-download",
       [&] { return feed("cut.json", "1.1.0", "2", server->address("cut/next.tar.xz"), length, good); },
       UpdateProblem::downloadCut},
      {"a download that stalls",
       [&] { return feed("stall.json", "1.1.0", "2", server->address("stall/next.tar.xz"), length, good); },
       UpdateProblem::downloadCut, nullptr, std::chrono::seconds(1)},
      {"a malformed feed", [&] { server->serve("malformed.json", R"({"version": "1.1.0", "build": )");
                                 return server->address("malformed.json"); },
       UpdateProblem::feedMalformed},
      {"a missing feed", [&] { return server->address("nowhere.json"); }, UpdateProblem::feedUnreachable},
      {"an http: feed", [&] { feed("plain.json", "1.1.0", "2", server->address("next.tar.xz"), length, good);
                              return server->plainAddress("plain.json"); },
       UpdateProblem::feedNotSecure},
      {"a feed redirected to http:", [&] { feed("hop.json", "1.1.0", "2", server->address("next.tar.xz"), length, good);
                                           return server->address("to-http/hop.json"); },
       UpdateProblem::feedNotSecure},
      {"an http: archive", [&] { return feed("plainarchive.json", "1.1.0", "2", server->plainAddress("next.tar.xz"),
                                             length, good); },
       UpdateProblem::feedNotSecure},
      {"an archive redirected to http:",
       [&] { return feed("hoparchive.json", "1.1.0", "2", server->address("to-http/next.tar.xz"), length, good); },
       UpdateProblem::feedNotSecure},
      {"a certificate nobody trusts",
       [&] { return feed("trust.json", "1.1.0", "2", server->address("next.tar.xz"), length, good); },
       UpdateProblem::feedUnreachable,
       [&] { return environmentOf({"XDG_RUNTIME_DIR=" + runtime.string()}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one scratch folder, so each starts from a freshly made installation that
    // carries its own feed address.
    fs::remove_all(installed);
    install(c.feed());
    // Taken after installing and before updating, so that any difference later is the update's
    // doing.
    auto before = treeSnapshot(installed);
    auto result = update(c.environment ? c.environment() : trusting(), c.stall);
    // The outcome's own type picks the check: a problem must come back as that same problem, and
    // `UpToDate` as itself. The tree checks after it run for both.
    if (auto* problem = std::get_if<UpdateProblem>(&c.outcome)) {
      ASSERT_TRUE(std::holds_alternative<UpdateProblem>(result));
      EXPECT_EQ(sentence(std::get<UpdateProblem>(result)), sentence(*problem));
    } else {
      EXPECT_TRUE(std::holds_alternative<UpToDate>(result));
    }
    EXPECT_EQ(treeSnapshot(installed), before);
    EXPECT_EQ(namesIn(installed.parent_path()), std::vector<std::string>{"Pictrove"});
    // Also covers the cases that fail after the download, such as a bad signature or an unsafe
    // archive: what they fetched must be gone again.
    EXPECT_TRUE(namesIn(downloads).empty());
  }
}

}  // namespace
}  // namespace pictrove
