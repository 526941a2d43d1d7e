// Unpacking a bundle archive: what it may hold and what refuses it whole.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <fstream>
#include <functional>

#include "SibraKit/SibraUpdates/BundleUnpacker.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Passed to `unpack` as its cancel flag: false means carry on. Being const, it can be shared by
// the tests that don't cancel.
const std::atomic<bool> going{false};

// One archive member. The cases fill it by position, so the order of the fields matters, and those
// left out stay a plain 0644 file without content.
struct Entry {
  std::string name;
  mode_t type = AE_IFREG;
  mode_t mode = 0644;
  std::string content = {};  // a file's bytes, or a link's target
  // Set together with type AE_IFREG; `content` then holds the name of the member linked to.
  bool hardlink = false;
};

// A tar.xz with `entries`, as the maker's release script would pack it.
void pack(const fs::path& file, const std::vector<Entry>& entries) {
  // libarchive wants the filter and the format chosen before the file is opened, and each header
  // written before its data.
  archive* writer = archive_write_new();
  archive_write_add_filter_xz(writer);
  archive_write_set_format_pax_restricted(writer);
  ASSERT_EQ(archive_write_open_filename(writer, file.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.mode);
    // Asked first, because a hard link also has the type of a regular file and would otherwise be
    // packed as one.
    if (e.hardlink) archive_entry_set_hardlink(entry, e.content.c_str());
    else if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.content.c_str());
    else if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    // For links `content` is a target and not data, so their size is 0; the size goes into the
    // header and must be set before it is written.
    bool hasData = e.type == AE_IFREG && !e.hardlink;
    archive_entry_set_size(entry, hasData ? la_int64_t(e.content.size()) : 0);
    archive_write_header(writer, entry);
    if (hasData) archive_write_data(writer, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
}

// The order counts: "Helpers/pictrove" comes before the hard link to it. "Resources" has no entry
// of its own, so the unpacker must make that folder for the links in it.
std::vector<Entry> bundle() {
  return {{"./", AE_IFDIR, 0755},
          {"./Info.json", AE_IFREG, 0644, R"({"CFBundleIdentifier": "dev.lumvik.pictrove"})"},
          {"./Pictrove", AE_IFREG, 0755, "#!/bin/sh\n"},
          {"./Helpers/", AE_IFDIR, 0755},
          {"./Helpers/pictrove", AE_IFREG, 0755, "helper"},
          {"./Resources/Current", AE_IFLNK, 0777, "../Helpers"},
          {"./Resources/again", AE_IFREG, 0644, "./Helpers/pictrove", true}};
}

TEST(BundleUnpacker, UnpacksFilesFoldersAndInsideLinksWithTheirModes) {
  TemporaryFolder scratch;
  fs::path archive = scratch.path() / "bundle.tar.xz", into = scratch.path() / "into";
  fs::create_directory(into);
  pack(archive, bundle());
  ASSERT_EQ(BundleUnpacker::unpack(archive, into, going), std::nullopt);
  struct stat status {};
  ASSERT_EQ(::stat((into / "Pictrove").c_str(), &status), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so one of those left on
  // would fail the comparison too.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((into / "Info.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(fs::read_symlink(into / "Resources" / "Current"), "../Helpers");
  // `equivalent` compares device and inode, so a copy with the same bytes wouldn't pass.
  EXPECT_TRUE(fs::equivalent(into / "Resources" / "again", into / "Helpers" / "pictrove"));
}

// The first word of each case names the single thing wrong with its entry; the rest of the archive
// is the bundle that unpacks in the test above.
TEST(BundleUnpacker, RefusesTheWholeArchiveForOneUnsafeEntry) {
  struct Case {
    const char* what;
    Entry entry;
  } cases[] = {
      {"absolute name", {"/etc/pictrove-owned", AE_IFREG, 0644, "x"}},
      {"a step up", {"Helpers/../../outside", AE_IFREG, 0644, "x"}},
      {"a step up at the start", {"../outside", AE_IFREG, 0644, "x"}},
      {"link to an absolute place", {"Resources/etc", AE_IFLNK, 0777, "/etc"}},
      {"link leading out", {"Resources/up", AE_IFLNK, 0777, "../../outside"}},
      {"link stepping down then up", {"Resources/tricky", AE_IFLNK, 0777, "Current/../.."}},
      {"file written through a link", {"Resources/Current/added", AE_IFREG, 0644, "x"}},
      {"hard link to an outside file", {"Resources/passwd", AE_IFREG, 0644, "/etc/passwd", true}},
      {"hard link stepping up", {"Resources/up2", AE_IFREG, 0644, "../outside", true}},
      {"character device", {"Resources/null", AE_IFCHR, 0666, ""}},
      {"named pipe", {"Resources/pipe", AE_IFIFO, 0644, ""}},
      {"set-user-id program", {"Helpers/root", AE_IFREG, 04755, "x"}},
      {"set-group-id program", {"Helpers/group", AE_IFREG, 02755, "x"}},
      {"set-group-id folder", {"Shared/", AE_IFDIR, 02755, ""}},
  };
  for (const Case& c : cases) {
    TemporaryFolder scratch;
    // `into` gets a parent of its own, with the archive kept outside it. A member named
    // "../outside" would land in "inside" and show up in the listing below.
    fs::path archive = scratch.path() / "bundle.tar.xz", into = scratch.path() / "inside" / "into";
    fs::create_directories(into);
    std::vector<Entry> entries = bundle();
    // Added last, so the links of the bundle come before it. "Current/../.." looks harmless as
    // text, since Resources/Current/../.. is the top folder, but Current leads to Helpers: one
    // step up is the top and the second is outside.
    entries.push_back(c.entry);
    pack(archive, entries);
    EXPECT_EQ(BundleUnpacker::unpack(archive, into, going), UpdateProblem::unsafeArchive) << c.what;
    // Nothing landed beside the folder it was unpacked into.
    std::vector<fs::path> beside;
    for (const auto& e : fs::directory_iterator(scratch.path() / "inside")) beside.push_back(e.path());
    EXPECT_EQ(beside, std::vector<fs::path>{into}) << c.what;
    EXPECT_FALSE(fs::exists("/etc/pictrove-owned"));
  }
}

TEST(BundleUnpacker, RefusesWhatIsNotACompleteTarXz) {
  TemporaryFolder scratch;
  fs::path whole = scratch.path() / "whole.tar.xz", into = scratch.path() / "into";
  std::vector<Entry> entries = bundle();
  entries.push_back({"Resources/big", AE_IFREG, 0644, std::string(200000, 'b') + "end"});
  pack(whole, entries);
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"nothing", ""},
      {"not an archive", "Info.json says hello"},
  };
  for (const Case& c : cases) {
    fs::path file = scratch.path() / "broken.tar.xz";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    // Made anew for each case, so what a broken archive left behind can't affect the next one.
    fs::remove_all(into);
    fs::create_directory(into);
    // Either refusal will do, as it depends on where the bytes give out. An empty result, meaning
    // success, equals neither and fails.
    auto problem = BundleUnpacker::unpack(file, into, going);
    EXPECT_TRUE(problem == UpdateProblem::archiveUnreadable || problem == UpdateProblem::notOurBundle) << c.what;
  }
}

// Quitting sets the flag while a large archive unpacks: the unpack stops at
// the next entry or block and the quit doesn't wait for the rest.
TEST(BundleUnpacker, StopsWhenCancelled) {
  TemporaryFolder scratch;
  fs::path archive = scratch.path() / "bundle.tar.xz", into = scratch.path() / "into";
  fs::create_directory(into);
  std::vector<Entry> entries = bundle();
  entries.push_back({"Resources/big", AE_IFREG, 0644, std::string(4 << 20, 'b')});
  pack(archive, entries);
  // True before the call, so the outcome doesn't depend on how fast the archive unpacks.
  const std::atomic<bool> cancelled{true};
  EXPECT_EQ(BundleUnpacker::unpack(archive, into, cancelled), UpdateProblem::cancelled);
  EXPECT_FALSE(fs::exists(into / "Resources" / "big"));
  // Pictrove is the third member, well before the big file, so the flag has to be heeded from the
  // start and not only between blocks of a large file.
  EXPECT_FALSE(fs::exists(into / "Pictrove"));
}

TEST(BundleUnpacker, NamesAndLinkTargetsStayInside) {
  struct NameCase {
    const char* name;
    // The cleaned name, or nothing when it is refused. "./" is the top folder and gives an empty
    // name, while an empty name is itself refused.
    std::optional<std::string> inside;
  } names[] = {
      {"./Info.json", "Info.json"}, {"Helpers//pictrove", "Helpers/pictrove"}, {"./", ""},
      {"a/./b", "a/b"},             {"/abs", std::nullopt},                    {"a/../b", std::nullopt},
      {"..", std::nullopt},         {"", std::nullopt},
  };
  for (const NameCase& c : names) EXPECT_EQ(BundleUnpacker::insideName(c.name), c.inside) << c.name;

  // Targets count from the folder that holds the link. For "a/b/c" that is two deep: "../../x"
  // ends at the top and is accepted, "../../../x" goes one further and isn't. "x/../.." is refused
  // although it only reaches the top as text, because x may itself be a link.
  struct LinkCase {
    const char *name, *target;
    bool inside;
  } links[] = {
      {"Resources/Current", "../Helpers", true}, {"Resources/Current", "../..", false},
      {"top", "..", false},                      {"a/b/c", "../../x", true},
      {"a/b/c", "../../../x", false},            {"a/l", "x/../..", false},
      {"a/l", "/etc", false},                    {"a/l", "", false},
      {"a/l", "./x", true},
  };
  for (const LinkCase& c : links)
    EXPECT_EQ(BundleUnpacker::linkStaysInside(c.name, c.target), c.inside) << c.name << " -> " << c.target;
}

}  // namespace
}  // namespace pictrove
