#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "Intents/AppIntent.h"
#include "Intents/DesktopFiles.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// The groups of a desktop file: name to its key-value lines.
std::map<std::string, std::map<std::string, std::string>> groups(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::string group, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // Takes off both brackets: "[Desktop Entry]" has 15 characters, so substr(1, 13) leaves
    // "Desktop Entry". Other lines split at their first equals sign, so a value may hold more of
    // them, and lines without one are skipped.
    if (line.starts_with("[")) group = line.substr(1, line.size() - 2);
    else if (auto eq = line.find('='); eq != std::string::npos) out[group][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Looks every 20 ms for up to 5 seconds, because the tool that starts the program can return
// before the program has run. The result comes from one last look, so a file that appears right at
// the deadline still counts.
bool waitForFile(const fs::path& file) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return fs::exists(file);
}

// Gives each test a folder of its own. SetUp derives the environment from it and keeps it twice:
// in options for the tools that runProgram starts, and by itself for a PrivateBus.
class DesktopFilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    environment = privateEnvironment(folder.path() / "private");
    options.environment = environment;
  }

  // A stand-in application that writes its arguments, one a line, to `marker`,
  // and fails, so a bus that started it answers at once.
  fs::path standIn(const std::string& folderName) {
    fs::path bundle = folder.path() / folderName;
    fs::create_directories(bundle);
    fs::path program = bundle / "Pictrove";
    // The unnamed stream closes at the end of this statement, so the script is complete before
    // anything runs it. "$0" is printed first so that the marker also shows which path was
    // started.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << marker().string() << "'\nexit 1\n";
    // A newly written file isn't executable, and the launch would fail without this.
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }
  fs::path marker() const { return folder.path() / "started"; }

  TemporaryFolder folder;
  std::vector<std::string> environment;
  ProgramOptions options;
};

TEST_F(DesktopFilesFixture, TheLauncherValidatesAndEachActionStartsTheAppWithItsIntent) {
  // Plain, and a folder whose name needs every quoting rule.
  for (const std::string name : {"bundle", "Apps \"Pictrove\" 100% it's $HOME `x` \\"}) {
    SCOPED_TRACE(name);
    fs::path program = standIn(name);
    auto text = DesktopFiles::launcher(program.string());
    ASSERT_TRUE(text);
    fs::path file = folder.path() / "applications" / DesktopFiles::launcherFileName;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << *text;
    ProgramRun valid = runProgram("/usr/bin/desktop-file-validate", {file.string()}, options);
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    // The validator can print warnings and hints and still exit with 0, so its output has to be
    // empty too.
    EXPECT_EQ(valid.out, "");

    auto entry = groups(*text);
    // Every item ends in a semicolon, the last one included, in the order of shortcuts():
    // "CaptureArea;CaptureWindow;" and so on to "OpenLastCapture;".
    std::string actions;
    for (const AppIntent* intent : AppIntents::shortcuts()) actions += std::string(intent->method) + ";";
    EXPECT_EQ(entry["Desktop Entry"]["Actions"], actions);
    for (const AppIntent* intent : AppIntents::shortcuts()) {
      SCOPED_TRACE(std::string(intent->method));
      auto& action = entry["Desktop Action " + std::string(intent->method)];
      EXPECT_EQ(action["Name"], intent->shortcut->shortTitle);
      EXPECT_EQ(action["Icon"], intent->shortcut->icon);
      // GLib reads the action's Exec as the desktop would: gio launches
      // entries, not actions, so a copy carries it as its own.
      fs::remove(marker());
      fs::path copy = folder.path() / "applications" / "action.desktop";
      std::string entryText = *text;
      // Swaps the first Exec line, up to but not including its newline, for the action's. The main
      // group comes before the action groups, so the first one is the entry's own.
      entryText.replace(entryText.find("Exec="), entryText.find('\n', entryText.find("Exec=")) - entryText.find("Exec="),
                        "Exec=" + action["Exec"]);
      std::ofstream(copy) << entryText;
      ProgramRun launch = runProgram("/usr/bin/gio", {"launch", copy.string()}, options);
      EXPECT_EQ(launch.status, 0) << launch.err;
      ASSERT_TRUE(waitForFile(marker()));
      // The shell creates the marker before printf fills it, so the file can exist while still
      // empty. The pause lets the text arrive.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(slurp(marker()), program.string() + "\n--intent\n" + std::string(intent->method) + "\n");
    }
  }
}

// KWin grants its screenshot service to the program an installed entry's
// Exec starts, when the entry's own group names the service: the
// installation's entry does, and still validates; the entry Pictrove writes
// for a bundle nobody installed never does.
TEST_F(DesktopFilesFixture, OnlyTheInstalledLauncherNamesKWinsScreenshotService) {
  fs::path program = standIn("installed bundle");
  const std::string key = "X-KDE-DBUS-Restricted-Interfaces";
  struct Case {
    const char* name;
    std::optional<std::string> text;
    const char* named;  // the key's value; empty for none
  } cases[] = {{"installed", DesktopFiles::installedLauncher(program.string()), "org.kde.KWin.ScreenShot2"},
               {"written for itself", DesktopFiles::launcher(program.string()), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.text);
    fs::path file = folder.path() / "applications" / DesktopFiles::launcherFileName;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << *c.text;
    ProgramRun valid = runProgram("/usr/bin/desktop-file-validate", {file.string()}, options);
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    auto entry = groups(*c.text);
    // A missing key reads as an empty string, which is what the second case expects. Reading it
    // this way also inserts the key into this group, so the loop below has to pass over "Desktop
    // Entry".
    EXPECT_EQ(entry["Desktop Entry"][key], c.named);
    EXPECT_EQ(entry["Desktop Entry"]["Exec"], "\"" + program.string() + "\" %F");
    // No other group, such as an action's, may carry the key. contains() looks without inserting.
    for (const auto& [group, lines] : entry) EXPECT_TRUE(group == "Desktop Entry" || !lines.contains(key)) << group;
  }
  EXPECT_EQ(DesktopFiles::installedLauncher("/opt/Pic\ntrove/Pictrove"), std::nullopt);
}

// A newline would end the line the path stands in, and the rest of the path would be read as a
// line of its own. Such a path gives null for the single files and an empty list for the services.
TEST_F(DesktopFilesFixture, APathWithAControlCharacterMakesNoFiles) {
  EXPECT_EQ(DesktopFiles::launcher("/opt/Pic\ntrove/Pictrove"), std::nullopt);
  EXPECT_EQ(DesktopFiles::busService("/opt/Pic\ntrove/Pictrove"), std::nullopt);
  EXPECT_TRUE(DesktopFiles::serviceLaunchers("/opt/Pic\ntrove/Pictrove").empty());
}

// The launcher and each hidden service entry, started by GLib on files named
// relative to the caller's folder: the application gets them absolute.
TEST_F(DesktopFilesFixture, ImageEntriesValidateAndHandTheFilesOverAbsolute) {
  const std::string types = "image/png;image/jpeg;image/heic;image/tiff;image/gif;image/webp;";
  for (const std::string name : {"bundle", "it's a \"bundle\" 100% $HOME"}) {
    SCOPED_TRACE(name);
    fs::path program = standIn(name);
    fs::path applications = folder.path() / "applications";
    fs::create_directories(applications);
    // The launcher sits at index 0 and the service entries follow; the loop below tells them apart
    // by that position.
    std::vector<DesktopFiles::NamedFile> entries{{std::string(DesktopFiles::launcherFileName),
                                                  *DesktopFiles::launcher(program.string())}};
    // Runs parallel to entries: the text expected between the program's path and the files. The
    // launcher adds no word of its own, hence the empty first item.
    std::vector<std::string> expectedWords{""};
    for (auto& entry : DesktopFiles::serviceLaunchers(program.string())) entries.push_back(entry);
    // One launcher and five services. Fatal, because expectedWords is read at the same positions.
    ASSERT_EQ(entries.size(), 6u);
    // These ids have to stand in the order serviceLaunchers returns its entries.
    for (const char* id : {"annotate", "beautify", "compress", "copyText", "redact"})
      expectedWords.push_back(std::string("--service=") + id + "\n");

    // The spaces in the folder's and the first picture's name would split a path into two words if
    // it were passed on unquoted.
    fs::path pictures = folder.path() / "My Pictures";
    fs::create_directories(pictures);
    std::ofstream(pictures / "a b.png") << "png";
    std::ofstream(pictures / "c.jpg") << "jpg";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& entry = entries[i];
      SCOPED_TRACE(entry.fileName);
      fs::path file = applications / entry.fileName;
      std::ofstream(file) << entry.text;
      ProgramRun valid = runProgram("/usr/bin/desktop-file-validate", {file.string()}, options);
      EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
      EXPECT_EQ(valid.out, "");
      auto lines = groups(entry.text)["Desktop Entry"];
      // Compress is the one entry that also takes videos; the others list the images alone.
      const bool compress = entry.fileName == "dev.lumvik.pictrove.compress.desktop";
      EXPECT_EQ(lines["MimeType"],
                types + (compress ? "video/quicktime;video/mp4;video/x-m4v;video/x-msvideo;video/mpeg;video/3gpp;"
                                    "video/webm;video/x-matroska;"
                                  : ""));
      // Asks with count(), which doesn't insert: in the launcher the key must be absent, not just
      // empty.
      EXPECT_EQ(lines.count("NoDisplay"), i == 0 ? 0u : 1u);
      if (i > 0) {
        EXPECT_EQ(lines["NoDisplay"], "true");
      }

      fs::remove(marker());
      // A copy, so that only this launch runs in the pictures folder, where "a b.png" and "c.jpg"
      // are found by their bare names.
      ProgramOptions here = options;
      here.directory = pictures;
      ProgramRun launch = runProgram("/usr/bin/gio", {"launch", file.string(), "a b.png", "c.jpg"}, here);
      EXPECT_EQ(launch.status, 0) << launch.err;
      ASSERT_TRUE(waitForFile(marker()));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // For annotate the marker holds four lines: the program's path, --service=annotate, then the
      // full paths of "a b.png" and "c.jpg".
      EXPECT_EQ(slurp(marker()), program.string() + "\n" + expectedWords[i] + (pictures / "a b.png").string() + "\n" +
                                     (pictures / "c.jpg").string() + "\n");
    }
  }
}

TEST_F(DesktopFilesFixture, TheBusStartsTheApplicationNamedByItsActivationEntry) {
  for (const std::string name : {"bundle", "it's a \"bundle\" $HOME \\ `x`"}) {
    SCOPED_TRACE(name);
    fs::path program = standIn(name);
    fs::path services = folder.path() / "services";
    fs::create_directories(services);
    auto text = DesktopFiles::busService(program.string());
    ASSERT_TRUE(text);
    std::ofstream(services / DesktopFiles::busServiceFileName) << *text;
    // Made anew in each round and after the activation file is written, so the entry for this
    // round's program is there when the bus starts.
    PrivateBus bus(folder.path() / "bus", environment, services);
    const std::string& address = bus.address();
    ASSERT_FALSE(address.empty());

    fs::remove(marker());
    // The stand-in never takes the name, so the call fails; it must have run.
    runProgram("/usr/bin/gdbus", {"call", "--address", address, "--dest", "dev.lumvik.Pictrove", "--object-path",
                                  "/dev/lumvik/Pictrove", "--method", "dev.lumvik.Pictrove.Intents.CaptureArea",
                                  "--timeout", "1"}, options);
    EXPECT_TRUE(waitForFile(marker()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The path alone: activation adds no words, because the intent travels in the bus call and not
    // on the command line.
    EXPECT_EQ(slurp(marker()), program.string() + "\n");
  }
}

}  // namespace
}  // namespace pictrove
