// The capture tools of the built application: Delete Last Capture with its
// Undo against the desktop's Trash, pins above other windows, smart paste
// into a terminal and the shortcut cheat sheet.
#include <QFile>
#include <QStringList>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

class CaptureToolsOnX11 : public AppOnX11 {
 protected:
  // `extra` is pasted in as raw JSON after a comma, so it must hold at least one complete member,
  // such as "deleteLastCapture": true, and no comma at its end.
  std::string defaults(const std::string& extra) {
    return R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
           R"(", )" + extra + "}}";
  }
  fs::path trash() const { return home / "data" / "Trash"; }

  // A full-screen screenshot, saved and in History.
  void takeScreenshot() {
    // Counting from the present size lets this work with a History that already has entries. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    std::size_t before = history().size();
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+3");
    ASSERT_TRUE(waitFor([&] { return history().size() > before; }, 20s)) << "no screenshot";
    std::this_thread::sleep_for(500ms);
  }

  // Runs an action on the newest capture from the command palette.
  void runFromPalette(const char* title) {
    xdotool({"mousemove", "900", "700"});
    press("super+shift+k");
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Command Palette$"); })) << "no palette";
    // The window can be visible before it takes keys, and letters typed too early would be lost.
    std::this_thread::sleep_for(300ms);
    // Return runs whatever the typed text has selected, so the title must be specific enough to
    // select the wanted action.
    xdotool({"type", "--delay", "20", title});
    press("Return");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Command Palette$"); }));
  }

  // An xterm running `command`, whose Ctrl+V inserts the clipboard, in front.
  QString frontTerminal(const std::string& command) {
    // Replacing the pointer destroys an earlier QProcess, which kills its xterm. The -e option
    // comes last because xterm takes everything after it as the command to run.
    terminal = std::make_unique<QProcess>();
    terminal->setProcessEnvironment(environment());
    terminal->start("xterm", {"-geometry", "80x10+100+500", "-T", "typing", "-xrm",
                              "XTerm*VT100.translations: #override Ctrl <Key>V: insert-selection(CLIPBOARD)", "-e",
                              "sh", "-c", QString::fromStdString(command)});
    // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^typing$"); }));
    QString id = windowIdNamed("^typing$");
    xdotool({"windowactivate", "--sync", id});
    std::this_thread::sleep_for(500ms);
    return id;
  }

  // Takes the last of several matches. With no match the output is empty and so is the returned
  // ID, which toULong() turns into 0.
  static QString windowIdNamed(const QString& name) {
    return QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", name}).output.trimmed().split('\n').back());
  }

  // Covers tests that end with the terminal still open, including those an ASSERT cuts short; its
  // window would otherwise be there for the next test.
  void TearDown() override {
    if (terminal) {
      terminal->kill();
      terminal->waitForFinished();
    }
    AppOnX11::TearDown();
  }

  std::unique_ptr<QProcess> terminal;
};

// A file that can't be opened reads as empty, so two missing files compare equal. Check that the
// reference isn't empty before comparing against it.
QByteArray bytesOf(const fs::path& file) {
  QFile in(QString::fromStdString(file.string()));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  // With an error code the iterator doesn't throw for a missing folder but starts at its end, so a
  // Trash that was never made counts as empty.
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error)) out.push_back(e.path());
  return out;
}

std::optional<QString> windowNamed(const QString& name) {
  ToolRun found = run("xdotool", {"search", "--onlyvisible", "--name", name});
  // xdotool search exits with an error when no window matches, which tells "no window" apart from
  // an ID.
  if (found.exitCode != 0) return std::nullopt;
  return QString::fromUtf8(found.output.trimmed().split('\n').back());
}

QRect geometry(const QString& id) {
  ToolRun r = run("xdotool", {"getwindowgeometry", "--shell", id});
  int x = 0, y = 0, w = 0, h = 0;
  for (const QByteArray& line : r.output.split('\n')) {
    QList<QByteArray> pair = line.split('=');
    // The shell format has one KEY=VALUE on a line, for example WIDTH=320. Other lines are passed
    // over, and a value that never comes stays 0.
    if (pair.size() != 2) continue;
    if (pair[0] == "X") x = pair[1].toInt();
    if (pair[0] == "Y") y = pair[1].toInt();
    if (pair[0] == "WIDTH") w = pair[1].toInt();
    if (pair[0] == "HEIGHT") h = pair[1].toInt();
  }
  return {x, y, w, h};
}

void clickUndo() {
  std::optional<QString> note;
  // Each poll assigns the result and then tests it, so the ID that ended the wait is the one used
  // below.
  ASSERT_TRUE(waitFor([&] { return bool(note = windowNamed("^Pictrove Undo$")); })) << "no undo note";
  QRect frame = geometry(*note);
  // The button is the note's last control, at its right end.
  xdotool({"mousemove", QString::number(frame.right() - 30), QString::number(frame.center().y())});
  xdotool({"click", "1"});
}

TEST_F(CaptureToolsOnX11, DeleteLastTrashesTheScreenshotAndItsCopyAndUndoBringsThemBack) {
  launchWith(defaults(R"("deleteLastCapture": true)"));
  press("ctrl+shift+3");
  std::vector<HistoryEntry> entries;
  // The size is tested first, so front() is never called on an empty list. The copy's path is
  // optional, and the wait goes on until the entry has it.
  ASSERT_TRUE(waitFor([&] { return (entries = history()).size() == 1 && entries.front().copyPath; }, 15s));
  // A copy, since the entry leaves History below while its paths are still needed.
  HistoryEntry entry = entries.front();
  ASSERT_TRUE(waitFor([&] { return fs::exists(entry.path) && fs::exists(*entry.copyPath); }));
  QByteArray shot = bytesOf(entry.path), copy = bytesOf(*entry.copyPath);
  ASSERT_FALSE(shot.isEmpty());

  press("ctrl+shift+BackSpace");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(entry.path) && !fs::exists(*entry.copyPath); })) << "not trashed";
  EXPECT_TRUE(waitFor([&] { return history().empty(); }));
  // Two of each: the screenshot and its copy both get a file under "files" and a record under
  // "info".
  EXPECT_EQ(filesIn(trash() / "files").size(), 2u);
  EXPECT_EQ(filesIn(trash() / "info").size(), 2u);
  QProcess list;
  // trash-list must run in the same environment as the application to look in the same Trash. It
  // checks the records with a reader that isn't ours.
  list.setProcessEnvironment(environment());
  list.start("trash-list", {});
  ASSERT_TRUE(list.waitForFinished(20000));
  QString listed = QString::fromUtf8(list.readAllStandardOutput());
  EXPECT_TRUE(listed.contains(QString::fromStdString(entry.path))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(QString::fromStdString(*entry.copyPath))) << listed.toStdString();

  clickUndo();
  ASSERT_TRUE(waitFor([&] { return fs::exists(entry.path) && fs::exists(*entry.copyPath); })) << "not put back";
  EXPECT_EQ(bytesOf(entry.path), shot);
  EXPECT_EQ(bytesOf(*entry.copyPath), copy);
  // Undo has to take the records out along with the files, or the Trash would list things it no
  // longer holds.
  EXPECT_TRUE(filesIn(trash() / "files").empty());
  EXPECT_TRUE(filesIn(trash() / "info").empty());
  EXPECT_TRUE(waitFor([&] { return history().size() == 1 && history().front().path == entry.path; }));

  // A file at the old place since: the capture comes back beside it as " 2".
  press("ctrl+shift+BackSpace");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(entry.path); }));
  // The temporary QFile creates an empty file and closes it at once, which takes the old name
  // before Undo is clicked.
  QFile(QString::fromStdString(entry.path)).open(QIODevice::WriteOnly);
  clickUndo();
  // For "Shot.png" this gives "Shot 2.png" in the same folder.
  fs::path numbered = fs::path(entry.path).parent_path() / (fs::path(entry.path).stem().string() + " 2.png");
  ASSERT_TRUE(waitFor([&] { return fs::exists(numbered); })) << numbered;
  EXPECT_EQ(bytesOf(numbered), shot);
  // History must follow the capture to its new name; the old path now leads to the empty file.
  EXPECT_TRUE(waitFor([&] { return !history().empty() && history().front().path == numbered.string(); }));
}

TEST_F(CaptureToolsOnX11, TheCheatSheetShowsWhileCtrlShiftIsHeldWithoutTakingTheFocus) {
  launchWith(defaults(R"("shortcutSheet": {"showWhileHolding": true})"));
  QString active = QString::fromUtf8(run("xdotool", {"getactivewindow"}).output.trimmed());

  // A key pressed before 0.8 s: nothing. (One no shortcut has, so that no
  // capture starts.)
  xdotool({"keydown", "ctrl+shift"});
  // The letter goes down about 0.2 s into the hold. The modifiers then stay down for about 1.65 s
  // in all, so a missing sheet is due to the letter and not to a short hold.
  std::this_thread::sleep_for(200ms);
  xdotool({"keydown", "q"});
  std::this_thread::sleep_for(250ms);
  xdotool({"keyup", "q"});
  std::this_thread::sleep_for(1200ms);
  EXPECT_FALSE(visibleWindowNamed("^Keyboard Shortcuts$"));
  // Let go here so that the second hold starts from nothing.
  xdotool({"keyup", "ctrl+shift"});
  std::this_thread::sleep_for(300ms);

  xdotool({"keydown", "ctrl+shift"});
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Keyboard Shortcuts$"); }, 3s)) << "no sheet";
  // The active window is the same as before the hold, so the sheet came up without taking the
  // keyboard from it.
  EXPECT_EQ(QString::fromUtf8(run("xdotool", {"getactivewindow"}).output.trimmed()), active);
  xdotool({"keyup", "ctrl+shift"});
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Keyboard Shortcuts$"); }, 3s)) << "still shown";
}

// The windows from the bottom of the stack to the top, as the window manager
// keeps them.
std::vector<unsigned long> stacking() {
  // The window manager lists its windows here as hexadecimal IDs, while xdotool prints decimal
  // ones; both become numbers so that they can be compared.
  std::string list = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).output.toStdString();
  std::vector<unsigned long> out;
  std::regex id(R"(0x[0-9a-fA-F]+)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), id); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoul(it->str(), nullptr, 16));
  return out;
}

TEST_F(CaptureToolsOnX11, APinStaysAboveARaisedWindowAndEscapeOrCtrlWClosesIt) {
  launchWith(defaults(R"("showQuickAccess": false)"));
  takeScreenshot();
  const QString pinName = QStringLiteral("^Screenshot .*[0-9]$");
  // Each way of closing gets a new pin of the same screenshot.
  for (const char* closing : {"Escape", "ctrl+w"}) {
    SCOPED_TRACE(closing);
    runFromPalette("Pin to Screen");
    ASSERT_TRUE(waitFor([&] { return visibleWindowNamed(pinName); })) << "no pin";
    unsigned long pin = windowIdNamed(pinName).toULong();

    // Another window is raised and activated over it: the pin stays on top.
    QString other = frontTerminal("sleep 60");
    xdotool({"windowraise", other});
    std::this_thread::sleep_for(500ms);
    std::vector<unsigned long> order = stacking();
    // Gives a window's place in the stack, or the stack's size when it isn't there. A missing pin
    // would therefore seem to be above everything, which is why both windows are first checked to
    // be in the list.
    auto at = [&](unsigned long id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    ASSERT_LT(at(pin), static_cast<long>(order.size())) << "the pin isn't managed";
    ASSERT_LT(at(other.toULong()), static_cast<long>(order.size()));
    EXPECT_GT(at(pin), at(other.toULong()));

    // The terminal was activated last and would get the key, so the pin is made active first.
    xdotool({"windowactivate", "--sync", QString::number(pin)});
    std::this_thread::sleep_for(300ms);
    press(closing);
    EXPECT_TRUE(waitFor([&] { return !visibleWindowNamed(pinName); })) << "still pinned";
    // The terminal has to be gone before the next round, which looks for its window by the same
    // title.
    terminal->kill();
    terminal->waitForFinished();
    terminal.reset();
  }
}

TEST_F(CaptureToolsOnX11, ACopiedScreenshotOffersMarkdownAndPasteAsMarkdownTypesItOnce) {
  launchWith(defaults(R"("showQuickAccess": false, "copyToClipboard": true, "smartPaste": true)"));
  takeScreenshot();
  const fs::path shot = history().front().path;

  // TARGETS asks the clipboard's owner which types it offers, without fetching any of them.
  ToolRun targets = run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
  for (const char* type : {"image/png", "text/uri-list", "text/markdown"})
    EXPECT_TRUE(targets.output.contains(type)) << type << " missing from " << targets.output.toStdString();
  std::string link = run("xclip", {"-selection", "clipboard", "-o", "-t", "text/markdown"}).output.toStdString();
  std::string url = "file://" + QString::fromStdString(shot.string()).replace(" ", "%20").toStdString();
  EXPECT_TRUE(link.starts_with("![")) << link;
  EXPECT_TRUE(link.ends_with("](" + url + ")")) << link;
  // The PNG is the file's bytes, read from it when asked.
  ToolRun png = run("xclip", {"-selection", "clipboard", "-o", "-t", "image/png"});
  EXPECT_EQ(png.exitCode, 0);
  // Compared inside EXPECT_TRUE so that a failure prints the size and not the whole picture.
  EXPECT_TRUE(png.output == bytesOf(shot)) << png.output.size() << " bytes pasted";

  // Typed into a terminal whose Ctrl+V pastes the clipboard, once; then with
  // the shortcut's modifiers held half a second longer; then with them let go
  // before its letter, whose grab takes what is typed until it is up. Its
  // terminal hands each character on as it comes, so the file shows a paste
  // before its Return.
  const fs::path typed = home / "typed.txt";
  frontTerminal("stty -icanon; cat > '" + typed.string() + "'");
  // Looks only at the text after the last line break. After "link" and Return that is empty, so an
  // earlier paste can't pass for the next one.
  auto lineEndsWithTheLink = [&] {
    std::string text = bytesOf(typed).toStdString();
    std::size_t lineEnd = text.rfind('\n');
    return text.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1).ends_with("](" + url + ")");
  };
  press("alt+super+v");
  EXPECT_TRUE(waitFor(lineEndsWithTheLink)) << "nothing pasted: " << bytesOf(typed).toStdString();
  press("Return");
  // The line must have ended before the next paste, or the first link would still satisfy the
  // check.
  ASSERT_TRUE(waitFor([&] { return bytesOf(typed).endsWith('\n'); })) << bytesOf(typed).toStdString();
  xdotool({"keydown", "alt+super"});
  press("v");
  std::this_thread::sleep_for(500ms);
  xdotool({"keyup", "alt+super"});
  EXPECT_TRUE(waitFor(lineEndsWithTheLink)) << "nothing pasted the second time: " << bytesOf(typed).toStdString();
  press("Return");
  auto lines = [&] {
    std::string text = bytesOf(typed).toStdString();
    return std::count(text.begin(), text.end(), '\n');
  };
  // Exactly two: a paste that brought a line break of its own would show here.
  ASSERT_TRUE(waitFor([&] { return lines() == 2; })) << bytesOf(typed).toStdString();
  // Held for less than the keyboard's repeat delay.
  xdotool({"keydown", "alt+super+v"});
  // The letter stays down for about 0.4 s in all, the second half of it without the modifiers.
  std::this_thread::sleep_for(200ms);
  xdotool({"keyup", "alt+super"});
  std::this_thread::sleep_for(200ms);
  xdotool({"keyup", "v"});
  EXPECT_TRUE(waitFor(lineEndsWithTheLink)) << "nothing pasted the third time: " << bytesOf(typed).toStdString();
  press("Return");

  // The plain text on the clipboard after the three pastes is what each line in the file is
  // compared with.
  std::string pasted = run("xclip", {"-selection", "clipboard", "-o", "-t", "text/plain"}).output.toStdString();
  EXPECT_TRUE(pasted.ends_with("](" + url + ")")) << pasted;
  std::string written;
  EXPECT_TRUE(waitFor([&] {
    written = bytesOf(typed).toStdString();
    // At least three, so that surplus lines also end the wait and the comparison below shows them.
    return std::count(written.begin(), written.end(), '\n') >= 3;
  }, 5s)) << written;
  // The whole file is compared, so a link pasted twice or a stray "v" from the shortcut fails the
  // test.
  EXPECT_EQ(written, pasted + "\n" + pasted + "\n" + pasted + "\n");
}

}  // namespace
}  // namespace pictrove::x11test
