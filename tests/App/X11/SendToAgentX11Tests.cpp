// Capture and Send to Agent in the built application, with a real terminal in
// front, the clipboard read back by xclip and the pack's picture checked by
// pngcheck against ImageMagick's grab. Labelled x11.
#include "tests/App/X11/AppSession.h"

#include <sstream>

#include "Core/Base/Json.h"

namespace pictrove::x11test {
namespace {

// Reads in binary, so NUL bytes and PNG data come back unchanged. A file that can't be opened
// gives an empty string, not an error, which lets the waits below poll for a file that isn't there
// yet.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A test chooses settings, launches the application, puts a window in front, drags an area with
// captureAndSend and polls packFolders until the pack appears. The fixture owns the programs it
// starts beside the application, and TearDown ends them.
class SendToAgentOnX11 : public AppOnX11 {
 protected:
  // Defined further down. On failure it records the reason and answers an empty path, since ASSERT
  // macros work only in functions returning void; callers must check the path before reading from
  // it.
  fs::path sendFromBrowser(const char* window, const char* title, const char* destinationId);
  // A git working folder under the test's home whose HEAD names `branch`.
  void makeRepository(const fs::path& folder, const std::string& branch) {
    // HEAD is the only file made, so "feature/x" gives the single line "ref:
    // refs/heads/feature/x". The branch is written unchecked, which lets a test put text there
    // that git would refuse as a name.
    fs::create_directories(folder / ".git");
    std::ofstream(folder / ".git" / "HEAD") << "ref: refs/heads/" << branch << "\n";
  }

  // An xterm in front, titled `title`; its window id.
  QString frontTerminal(const QString& title) {
    // Replacing the pointer destroys any earlier QProcess, which also kills its program, so the
    // fixture holds one terminal at a time.
    terminal = std::make_unique<QProcess>();
    terminal->setProcessEnvironment(environment());
    // The window starts under the plain name "front", which is easy to search for; the wanted
    // title may hold quotes, newlines or pattern characters and is set afterwards by window id.
    // The echoed word is the text the first test looks for, and the sleep keeps the window open.
    terminal->start("xterm", {"-geometry", "60x12+300+300", "-fa", "DejaVu Sans Mono", "-fs", "20", "-T", "front",
                              "-e", "sh", "-c", "echo PICTROVEWORD; sleep 120"});
    EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^front$"); }));
    // With no match the output is empty, and splitting it still gives one empty element, so
    // front() is valid and the id comes back empty.
    QString id = QString::fromUtf8(
        run("xdotool", {"search", "--onlyvisible", "--name", "^front$"}).output.trimmed().split('\n').front());
    xdotool({"set_window", "--name", title, id});
    xdotool({"windowactivate", "--sync", id});
    std::this_thread::sleep_for(700ms);
    return id;
  }

  // Capture and Send over the area (left, top)–(right, bottom).
  void captureAndSend(int left, int top, int right, int bottom) {
    xdotool({"mousemove", "900", "700"});
    press("super+shift+a");
    pickerOpens();
    // The drag passes through the middle of the area, so there is motion with the button held
    // before the last corner. For (300, 300) to (700, 420) the middle stop is (500, 360).
    xdotool({"mousemove", QString::number(left), QString::number(top), "mousedown", "1", "mousemove",
             QString::number((left + right) / 2), QString::number((top + bottom) / 2), "mousemove",
             QString::number(right), QString::number(bottom), "mouseup", "1"});
    // The picker closing shows that the pick ended, not that a pack was written, so callers still
    // wait for packFolders. A failed ASSERT here leaves only this helper; the test itself goes on.
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  }

  fs::path packs() const { return home / "data" / "Pictrove" / "Packs"; }

  // The error_code overload turns a missing Packs folder into an empty list instead of an
  // exception. A folder is counted only once it holds context.json. The order is whatever the file
  // system gives, so callers expect a single pack.
  std::vector<fs::path> packFolders() const {
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(packs(), error))
      if (fs::exists(e.path() / "context.json")) out.push_back(e.path());
    return out;
  }

  // Either pointer is null when the test didn't start that program. Each one is killed and waited
  // for before the base class takes down its own part.
  void TearDown() override {
    for (auto* process : {terminal.get(), window.get()})
      if (process != nullptr) {
        process->kill();
        process->waitForFinished();
      }
    AppOnX11::TearDown();
  }

  // Settings whose only destination is `destination`.
  static Json preferencesWith(const fs::path& saveFolder, const Json& destination, bool includeBrowserAddress) {
    // Window text and repository lookup are off, so a test that needs either must build its own
    // settings, as the custom command test with a branch does.
    return {{"hasCompletedOnboarding", true},
            {"saveFolderPath", saveFolder.string()},
            {"agent",
             {{"destinations", Json::array({destination})},
              {"includeText", false},
              {"includeRepository", false},
              {"includeBrowserAddress", includeBrowserAddress}}}};
  }

  // A stand-in window started with the application's environment, so it
  // talks on the same accessibility bus; once it says it is shown.
  void startWindow(const char* kind) {
    window = std::make_unique<QProcess>();
    window->setProcessEnvironment(environment());
    window->start("/usr/bin/python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/App/X11/capture_targets.py"), kind});
    ASSERT_TRUE(window->waitForStarted());
    // There is no event loop running here, so waitForReadyRead is what moves the program's output
    // into the buffer. canReadLine wants a whole line ending in a newline, and that line is left
    // unread. On a timeout the program's error output becomes the message.
    ASSERT_TRUE(waitFor([&] {
      window->waitForReadyRead(100);
      return window->canReadLine();
    }, 15000ms)) << window->readAllStandardError().toStdString();
  }

  // The xterm from frontTerminal; null until a test asks for one.
  std::unique_ptr<QProcess> terminal;
  std::unique_ptr<QProcess> window;
};

// The terminal's shell is never moved to ~/Projects/shop, so the working folder can only be learnt
// from the window title. The pack must hold it with "~" replaced by the test's home, together with
// the branch from that folder's HEAD.
TEST_F(SendToAgentOnX11, CaptureAndSendPacksTheFrontTerminalAndCopiesThePrompt) {
  makeRepository(home / "Projects" / "shop", "feature/x");
  launch(saveFolder.string());
  frontTerminal("me@box: ~/Projects/shop");
  // Grabbed before the picker covers the screen. The pack's picture is compared with this, so
  // nothing in the area may change in between.
  QImage before = screen();

  // Escape leaves nothing and ends the pick.
  press("super+shift+a");
  pickerOpens();
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  // Gives a pack written late the time to show up; checked at once, the next line could pass too
  // early.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(fs::exists(packs()));

  // The drag spans 700 - 300 = 400 by 420 - 300 = 120 pixels, the size copied from the earlier
  // grab, so the right and bottom edges are not part of the picture.
  captureAndSend(300, 300, 700, 420);
  std::vector<fs::path> folders;
  ASSERT_TRUE(waitFor([&] { return !(folders = packFolders()).empty(); }, 30s)) << "no pack";
  ASSERT_EQ(folders.size(), 1u);
  const fs::path pack = folders.front();
  const fs::path picture = pack / "screenshot.png";
  EXPECT_EQ(run("pngcheck", {QString::fromStdString(picture.string())}).exitCode, 0);
  QImage sent(QString::fromStdString(picture.string()));
  // Converted to RGB32 so that an alpha channel in the PNG plays no part in the comparison.
  EXPECT_TRUE(samePixels(sent.convertToFormat(QImage::Format_RGB32), before.copy(300, 300, 400, 120)))
      << sent.width() << "×" << sent.height();

  std::string json = readAll(pack / "context.json");
  std::string markdown = readAll(pack / "context.md");
  for (const std::string& text : {json, markdown}) {
    EXPECT_NE(text.find("XTerm"), std::string::npos);
    EXPECT_NE(text.find("me@box: ~/Projects/shop"), std::string::npos);
    EXPECT_NE(text.find((home / "Projects" / "shop").string()), std::string::npos);
    EXPECT_NE(text.find("feature/x"), std::string::npos);
    EXPECT_NE(text.find("PICTROVEWORD"), std::string::npos) << "the text in the area";
  }
  // Sorted keys, ISO dates, "/" as it is.
  EXPECT_LT(json.find("\"app\""), json.find("\"capturedAt\""));
  EXPECT_LT(json.find("\"capturedAt\""), json.find("\"image\""));
  // The pattern asks for whole seconds with a closing Z, which is UTC, and for a space on both
  // sides of the colon.
  EXPECT_TRUE(std::regex_search(json, std::regex(R"("capturedAt" : "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")"))) << json;
  EXPECT_EQ(json.find("\\/"), std::string::npos);

  // Nothing was saved or remembered.
  EXPECT_TRUE(pngs(saveFolder).empty());
  EXPECT_TRUE(history().empty());

  // The default destination put the prompt and the picture on the clipboard.
  ToolRun targets = run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
  EXPECT_TRUE(targets.output.contains("text/plain")) << targets.output.toStdString();
  EXPECT_TRUE(targets.output.contains("image/png")) << targets.output.toStdString();
  ToolRun text = run("xclip", {"-selection", "clipboard", "-o", "-t", "text/plain"});
  EXPECT_TRUE(text.output.contains("feature/x")) << text.output.toStdString();
  ToolRun png = run("xclip", {"-selection", "clipboard", "-o", "-t", "image/png"});
  // Compares bytes, not pixels: the clipboard must offer the very PNG stored in the pack, so
  // encoding the picture again could fail here.
  EXPECT_EQ(png.output.toStdString(), readAll(picture));
}

// The command prints six arguments, each followed by a NUL: the title bare, in double quotes, in
// single quotes and after a dollar sign, then the branch and the prompt. NUL is the one byte no
// argument can contain, so the file shows exactly where each one ended.
TEST_F(SendToAgentOnX11, HostileValuesReachACustomCommandInXtermAsSingleArguments) {
  // Each value would run something if any shell parsed it twice.
  const std::string marker = (home / "ran").string();
  // A HEAD written by hand to name an option and shell text: no branch at all.
  const std::string branch = "--output=" + marker + "'\"$(touch " + marker + ")`touch " + marker + "`";
  // Any expansion would show: $HOME would turn into a path, a substitution would create the marker
  // file, and the newline or the quotes would split the argument.
  const std::string title = "~/Projects/evil - it's \"$(touch " + marker + ")\" `touch " + marker + "` $HOME\n-rf";
  const std::string prompt = "--help 'a' \"b\" $(touch " + marker + ") `touch " + marker + "`\nnext line";
  makeRepository(home / "Projects" / "evil", branch);
  const fs::path out = home / "arguments";

  // Debian's xterm is the system's terminal on the test's PATH.
  fs::create_directories(home / "bin");
  fs::create_symlink("/usr/bin/xterm", home / "bin" / "x-terminal-emulator");
  Json destination = {{"id", "6E1C1F66-4A3B-4C1D-9E2F-0123456789AB"},
                      {"name", "Recorder"},
                      {"kind", "customCommand"},
                      {"prompt", prompt},
                      {"terminal", "terminal"},
                      {"command", "printf '%s\\0' {title} \"{title}\" '{title}' ${title} {branch} {prompt} > " +
                                      out.string()},
                      {"runsInBackground", false}};
  // Written out here because preferencesWith turns the repository lookup off, and {branch} is only
  // put to the test with it on.
  Json preferences = {{"hasCompletedOnboarding", true},
                      {"saveFolderPath", saveFolder.string()},
                      {"agent",
                       {{"destinations", Json::array({destination})},
                        {"includeText", false},
                        {"includeRepository", true},
                        {"includeBrowserAddress", false}}}};
  // Set before the launch, with home/bin first, so the link made above is found ahead of a
  // terminal of the same name in /usr/bin.
  path = QString::fromStdString((home / "bin").string() + ":/usr/bin:/bin");
  launchWith(Json{{"preferences.v1", preferences}}.dump());
  frontTerminal(QString::fromStdString(title));
  captureAndSend(320, 320, 520, 400);

  std::string written;
  // The shell creates the file empty before printf fills it, so the wait needs content that ends
  // in a NUL. The emptiness check comes first because back() on an empty string is undefined.
  ASSERT_TRUE(waitFor([&] { return !(written = readAll(out)).empty() && written.back() == '\0'; }, 30s))
      << "the terminal never ran the command";
  // The first read may have stopped at the NUL between two arguments, so the file is read once
  // more after a pause.
  std::this_thread::sleep_for(300ms);
  written = readAll(out);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Every NUL closes one argument, also an empty one: "a", NUL, NUL, "b", NUL gives "a", "" and
  // "b". That keeps the empty branch in fifth place.
  for (std::size_t end; (end = written.find('\0', start)) != std::string::npos; start = end + 1)
    arguments.push_back(written.substr(start, end - start));
  ASSERT_EQ(arguments.size(), 6u) << written;
  EXPECT_EQ(arguments[0], title);
  EXPECT_EQ(arguments[1], title);
  EXPECT_EQ(arguments[2], title);
  // Both readings of ${title} are accepted, with the dollar sign kept in front of the value or
  // dropped, as long as the title itself is whole.
  EXPECT_TRUE(arguments[3] == title || arguments[3] == "$" + title) << arguments[3];
  EXPECT_EQ(arguments[4], "") << "no branch from that HEAD";
  // Searched for, not compared, so other text may stand around the destination's prompt.
  EXPECT_NE(arguments[5].find(prompt), std::string::npos) << arguments[5];
  EXPECT_FALSE(fs::exists(marker)) << "a value ran as a command";
}

// A custom command that writes the window title to a file: the title
// arrives whole and nothing in it runs, from an xterm's title and from a
// 200 KB one, which is cut where it says so rather than keeping the command
// from starting.
TEST_F(SendToAgentOnX11, AHostileTitleArrivesWholeAndNeverRuns) {
  const std::string marker = (home / "ran-title").string();
  const fs::path out = home / "title";
  Json destination = {{"id", "6E1C1F66-4A3B-4C1D-9E2F-0123456789B0"},
                      {"name", "Title file"},
                      {"kind", "customCommand"},
                      {"terminal", "terminal"},
                      {"command", "printf '%s' {title} > '" + out.string() + "'"},
                      {"runsInBackground", true}};
  launchWith(Json{{"preferences.v1", preferencesWith(saveFolder, destination, false)}}.dump());

  // Tries several ways out of quoting: substitutions, a closing double quote followed by a
  // command, a lone single quote, and an array subscript, whose contents some shells expand when
  // they evaluate arithmetic.
  const std::string title = "~/Projects/evil - $(touch " + marker + ") `touch " + marker + "` \"; touch " + marker +
                            "; #' a[$(touch " + marker + ")]";
  frontTerminal(QString::fromStdString(title));
  captureAndSend(320, 320, 520, 400);
  std::string written;
  // printf adds no newline, so the file must equal the title exactly. A half-written file merely
  // fails this round and is read again.
  ASSERT_TRUE(waitFor([&] { return (written = readAll(out)) == title; }, 30s)) << "wrote: " << written;
  EXPECT_FALSE(fs::exists(marker)) << "the title ran as a command";
  terminal->kill();
  terminal->waitForFinished();

  // 200 KB of title, set through a file: no argument list holds that much.
  std::string huge = "$(touch " + marker + ") ";
  while (huge.size() < 200 * 1024) huge += "a long title ";
  std::ofstream(home / "huge-title") << huge;
  // Removed so that whatever is read from here on was written by the second command.
  fs::remove(out);
  window = std::make_unique<QProcess>();
  window->setProcessEnvironment(environment());
  // Linux takes at most 128 KiB in one argument, while this title has at least 204,800 bytes, so
  // only the file's path is passed and the script reads the title itself.
  window->start("/usr/bin/python3", {"-c",
                                     "import gi,sys\n"
                                     "gi.require_version('Gtk','3.0')\n"
                                     "from gi.repository import Gtk\n"
                                     "w=Gtk.Window(title=open(sys.argv[1]).read())\n"
                                     "w.move(300,300); w.resize(400,200); w.show_all()\n"
                                     "Gtk.main()\n",
                                     QString::fromStdString((home / "huge-title").string())});
  // The window name is matched as a regular expression, so the dollar sign and the parenthesis are
  // escaped.
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^\\$\\(touch"); }, 20s));
  QString id = windowId("^\\$\\(touch");
  xdotool({"windowactivate", "--sync", id});
  std::this_thread::sleep_for(700ms);
  captureAndSend(320, 320, 520, 400);
  ASSERT_TRUE(waitFor([&] { return (written = readAll(out)).ends_with("64 KiB.]"); }, 30s))
      << "the command never ran: " << written.size() << " bytes";
  // The limit of 65,536 bytes includes the closing notice, so the part of the title that is kept
  // is shorter than that.
  EXPECT_LE(written.size(), 64u * 1024);
  EXPECT_EQ(written.substr(0, 40), huge.substr(0, 40));
  EXPECT_TRUE(written.ends_with("\n[Cut here: this value is longer than 64 KiB.]"));
  EXPECT_FALSE(fs::exists(marker)) << "the title ran as a command";
}

// Starts the stand-in browser `window`, whose title matches `title`, sends a
// capture of it on and answers the pack's folder.
fs::path SendToAgentOnX11::sendFromBrowser(const char* window, const char* title, const char* destinationId) {
  Json clipboard = {{"id", destinationId}, {"name", "Clip"}, {"kind", "clipboard"}};
  launchWith(Json{{"preferences.v1", preferencesWith(saveFolder, clipboard, true)}}.dump());
  // The parameter hides the fixture's member of the same name here; startWindow is what fills the
  // member.
  startWindow(window);
  QString id = QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", title})
                                     .output.trimmed()
                                     .split('\n')
                                     .front());
  if (id.isEmpty()) {
    ADD_FAILURE() << "no window titled " << title;
    return {};
  }
  xdotool({"windowactivate", "--sync", id});
  std::this_thread::sleep_for(500ms);
  captureAndSend(220, 220, 500, 300);
  std::vector<fs::path> folders;
  if (!waitFor([&] { return !(folders = packFolders()).empty(); }, 30s)) {
    ADD_FAILURE() << "no pack";
    return {};
  }
  return folders.front();
}

TEST_F(SendToAgentOnX11, TheBrowserAddressComesFromTheFrontWindowsAddressField) {
  fs::path pack = sendFromBrowser("browser", "^Shop - Google Chrome$", "6E1C1F66-4A3B-4C1D-9E2F-0123456789AC");
  ASSERT_FALSE(pack.empty());
  std::string json = readAll(pack / "context.json");
  std::string markdown = readAll(pack / "context.md");
  for (const std::string& text : {json, markdown}) {
    EXPECT_NE(text.find("https://shop.example/cart?item=7&size=m"), std::string::npos) << text;
    // Two blanks before the address would mean that padding around the field's text had come
    // along.
    EXPECT_EQ(text.find("  https://"), std::string::npos) << "cleaned";
    EXPECT_EQ(text.find("wrong.example"), std::string::npos) << "the page's own field";
    EXPECT_NE(text.find("Google-chrome"), std::string::npos);
  }
}

// Firefox's address bar: an editable combo box named "Search or enter
// address" in a window of its class whose title ends in the browser's name.
TEST_F(SendToAgentOnX11, TheBrowserAddressComesFromFirefoxsAddressBar) {
  fs::path pack = sendFromBrowser("firefox", "^Shop .* Mozilla Firefox$", "6E1C1F66-4A3B-4C1D-9E2F-0123456789AF");
  ASSERT_FALSE(pack.empty());
  std::string json = readAll(pack / "context.json");
  // The quotes on both sides make this the whole JSON value, so an address with anything added or
  // cut off fails.
  EXPECT_NE(json.find("\"file:///srv/shop/cart.html?item=7&size=m\""), std::string::npos) << json;
  EXPECT_EQ(json.find("wrong.example"), std::string::npos) << "the page's own field";
  EXPECT_NE(json.find("firefox-esr"), std::string::npos) << json;
}

// Firefox itself, started with its accessibility on and a profile, home and
// XDG folders of the test's own, showing a page with a field of its own: the
// address comes from its address bar. Its accessibility talks to readers over
// a connection of its own, where an answer can arrive inside another call.
TEST_F(SendToAgentOnX11, TheBrowserAddressComesFromRealFirefox) {
  // The page carries a text field with another address in it, so reading the wrong field shows up
  // as wrong.example in the pack.
  const fs::path site = home / "site";
  fs::create_directories(site);
  std::ofstream(site / "cart.html") << "<!doctype html><title>Shop</title>"
                                       "<input value=\"https://wrong.example/search\" aria-label=\"Search the shop\">";
  const fs::path profile = home / "firefox-profile";
  fs::create_directories(profile);
  // No first-run pages or questions in front of the page.
  std::ofstream(profile / "user.js")
      << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
         "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
         "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
         "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
         "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
         "user_pref(\"browser.tabs.warnOnClose\", false);\n"
         "user_pref(\"app.update.enabled\", false);\n";
  Json clipboard = {{"id", "6E1C1F66-4A3B-4C1D-9E2F-0123456789B0"}, {"name", "Clip"}, {"kind", "clipboard"}};
  launchWith(Json{{"preferences.v1", preferencesWith(saveFolder, clipboard, true)}}.dump());

  window = std::make_unique<QProcess>();
  QProcessEnvironment env = environment();
  // Makes Firefox turn its accessibility support on at startup.
  env.insert("GNOME_ACCESSIBILITY", "1");
  env.insert("MOZ_CRASHREPORTER_DISABLE", "1");
  window->setProcessEnvironment(env);
  const std::string page = "file://" + (site / "cart.html").string() + "?item=7&size=m";
  // The two switches and the separate profile keep the page from being handed to a Firefox that is
  // already running.
  window->start("firefox-esr", {"--no-remote", "--new-instance", "--profile", QString::fromStdString(profile.string()),
                                "--width", "900", "--height", "600", QString::fromStdString(page)});
  ASSERT_TRUE(window->waitForStarted());
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Shop .* Mozilla Firefox$"); }, 90s)) << "Firefox showed no page";
  QString id = QString::fromUtf8(
      run("xdotool", {"search", "--onlyvisible", "--name", "^Shop .* Mozilla Firefox$"}).output.trimmed().split('\n').front());
  // At (100, 100) and 900 by 600, the window covers the area dragged below, from (220, 220) to
  // (500, 300).
  xdotool({"windowmove", "--sync", id, "100", "100"});
  xdotool({"windowactivate", "--sync", id});
  // Its accessible tree is made once the page is in.
  std::this_thread::sleep_for(3s);
  captureAndSend(220, 220, 500, 300);
  std::vector<fs::path> folders;
  ASSERT_TRUE(waitFor([&] { return !(folders = packFolders()).empty(); }, 30s)) << "no pack";
  std::string json = readAll(folders.front() / "context.json");
  std::string markdown = readAll(folders.front() / "context.md");
  EXPECT_NE(json.find("\"" + page + "\""), std::string::npos) << json;
  EXPECT_NE(markdown.find("- Address: " + page), std::string::npos) << markdown;
  EXPECT_EQ(json.find("wrong.example"), std::string::npos) << "the page's own field";
}

// A window capture sent on is about the window captured, not the one that
// had the focus when the capture began.
TEST_F(SendToAgentOnX11, AWindowCapturesContextIsTheCapturedWindows) {
  Json clipboard = {{"id", "6E1C1F66-4A3B-4C1D-9E2F-0123456789AE"}, {"name", "Clip"}, {"kind", "clipboard"}};
  launchWith(Json{{"preferences.v1", preferencesWith(saveFolder, clipboard, false)}}.dump());
  startWindow("browser");
  QString focused = frontTerminal("Event Tester");
  // The terminal opens at (300, 300) and is moved away so that it doesn't cover the browser
  // window. It is then activated again, because it has to hold the focus when the capture begins.
  xdotool({"windowmove", "--sync", focused, "1100", "600"});
  xdotool({"windowactivate", "--sync", focused});
  std::this_thread::sleep_for(500ms);

  // Capture Window, then a click on the browser's window.
  xdotool({"mousemove", "250", "450"});
  press("ctrl+shift+5");
  pickerOpens();
  xdotool({"mousemove", "260", "460", "click", "1"});
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  ASSERT_TRUE(waitFor([&] { return !history().empty(); }, 10s)) << "no capture";

  // The palette sends the last capture.
  xdotool({"mousemove", "900", "700"});
  press("super+shift+k");
  // Typing starts only once the palette has the focus; earlier keys would go to another window.
  ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }));
  // "Clip" is the name given to the destination in the settings above.
  xdotool({"type", "--delay", "20", "Send to Agent: Clip"});
  std::this_thread::sleep_for(300ms);
  press("Return");
  std::vector<fs::path> folders;
  ASSERT_TRUE(waitFor([&] { return !(folders = packFolders()).empty(); }, 30s)) << "no pack";
  std::string json = readAll(folders.front() / "context.json");
  EXPECT_NE(json.find("Shop - Google Chrome"), std::string::npos) << json;
  EXPECT_EQ(json.find("Event Tester"), std::string::npos) << json;
  EXPECT_EQ(json.find("XTerm"), std::string::npos) << json;
}

// Each case launches the application anew with its own command and PATH, and expects a toast with
// the reason, one pack with a valid picture and no terminal window.
TEST_F(SendToAgentOnX11, ADestinationThatCantRunSaysWhyAndKeepsThePack) {
  struct Case {
    const char* name;
    const char* kind;
    std::string command;
    const char* terminalFolder;  // the PATH
    // A pattern for the toast's window name, so literal braces and parentheses are escaped.
    // Entries without a closing $ check only how the message begins.
    QString toast;
  };
  const Case cases[] = {
      {"no terminal", "customCommand", "printf done", "empty",
       "^Terminal isn't installed. Pick another terminal in Settings, Send to Agent.$"},
      {"empty command", "customCommand", " \n\t", "bin",
       "^Recorder has no command yet. Add one in Settings, Send to Agent.$"},
      {"no claude", "claudeCode", "", "bin",
       "^claude isn't installed, so there is nothing to open. Install it or pick another destination in Settings, "
       "Send to Agent.$"},
      {"a terminal that closes at once", "customCommand", "printf done", "failing",
       "^x-terminal-emulator closed at once with exit code 1, so nothing ran in it.$"},
      {"a pipe into a shell", "customCommand", "echo {title} | sh", "bin",
       "^Pictrove can't pass the window title safely to `sh`; put \\{title\\} where it is an argument"},
      // A value carried into a second shell's code, however it gets there.
      {"a variable read by a second shell", "customCommand", "x={title}; sh -c \"echo $x > ~/out\"", "bin",
       "^Pictrove can't put the window title \\(\\{title\\}\\) into a variable"},
      {"the exported variable in -c text", "customCommand", "bash -c \"printf %s \\\"$PICTROVE_TITLE\\\" > ~/out\"",
       "bin", "^Pictrove can't pass the window title safely to `bash -c`"},
      {"a positional parameter evaluated", "customCommand", "sh -c 'eval \"echo $1\" > ~/out' sh {title}", "bin",
       "^Pictrove can't pass the window title safely to `sh -c`"},
  };
  // Three PATH folders: bin holds a working terminal, empty holds nothing, and failing holds one
  // that exits at once.
  fs::create_directories(home / "bin");
  fs::create_directories(home / "empty");
  fs::create_directories(home / "failing");
  fs::create_symlink("/usr/bin/xterm", home / "bin" / "x-terminal-emulator");
  // A terminal that can't open its window ends at once with a failure.
  std::ofstream(home / "failing" / "x-terminal-emulator") << "#!/bin/sh\nexec /usr/bin/xterm -no-such-option \"$@\"\n";
  // A newly written file has no execute permission, and without it the script couldn't be started
  // as a terminal.
  fs::permissions(home / "failing" / "x-terminal-emulator", fs::perms::owner_all);
  // Started once and left open through all the cases; only the application is restarted.
  startWindow("browser");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's pack, so the count of one below is about this case alone.
    fs::remove_all(packs());
    Json destination = {{"id", "6E1C1F66-4A3B-4C1D-9E2F-0123456789AD"}, {"name", "Recorder"},
                        {"kind", c.kind},                                 {"terminal", "terminal"},
                        {"command", c.command},                          {"runsInBackground", false}};
    path = QString::fromStdString((home / c.terminalFolder).string() + ":/usr/bin:/bin");
    // Drops /usr/bin and /bin as well, since a terminal installed there would otherwise be found.
    if (std::string(c.terminalFolder) == "empty") path = QString::fromStdString((home / "empty").string());
    launchWith(Json{{"preferences.v1", preferencesWith(saveFolder, destination, false)}}.dump());
    captureAndSend(220, 220, 500, 300);
    EXPECT_TRUE(waitFor([&] { return visibleWindowNamed(c.toast); }, 20s)) << "no toast";
    std::vector<fs::path> folders = packFolders();
    ASSERT_EQ(folders.size(), 1u) << "the pack stays";
    EXPECT_EQ(run("pngcheck", {QString::fromStdString((folders.front() / "screenshot.png").string())}).exitCode, 0);
    // xdotool search exits with an error code when no window matches, so a nonzero code means no
    // xterm is showing.
    EXPECT_NE(run("xdotool", {"search", "--onlyvisible", "--class", "XTerm"}).exitCode, 0) << "a terminal opened";
    // The next case needs a fresh start, because its settings and PATH are handed over at launch.
    quit();
  }
}

}  // namespace
}  // namespace pictrove::x11test
