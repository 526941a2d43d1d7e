// Images from the file manager, as it starts us: the built launcher entries
// run through GLib, and the running instance's bus methods called directly.
#include <fstream>

#include <QElapsedTimer>
#include <QUrl>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

class OpenImagesOnX11 : public AppOnX11 {
 protected:
  void SetUp() override {
    AppOnX11::SetUp();
    work = home / "Pictures";
    fs::create_directories(work);
    // Noise, so that a JPEG copy is smaller than the PNG.
    ASSERT_TRUE(noise(200, 150, 3).save(QString::fromStdString((work / "photo.png").string())));
    std::ofstream(work / "notes.txt") << "just text";
    std::ofstream(work / "broken.jpg") << "no JPEG inside";
    fs::permissions(work / "broken.jpg", fs::perms::none);
    launch(saveFolder.string());
  }

  // Runs a program as the file manager would: in the folder of the files.
  ToolRun inFolder(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(QString::fromStdString(work.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return result;
    }
    result.exitCode = process.exitCode();
    result.output = process.readAll();
    return result;
  }

  QString entry(const char* name) const {
    return QString::fromStdString((fs::path(PICTROVE_SHARE) / "applications" / name).string());
  }

  ToolRun call(const QString& method, const QStringList& arguments) {
    return inFolder("gdbus", QStringList{"call", "--address", suite->busAddress, "--dest", "dev.lumvik.Pictrove",
                                         "--object-path", "/dev/lumvik/Pictrove", "--method",
                                         "dev.lumvik.Pictrove.Images." + method} +
                                 arguments);
  }

  // The tray icon's window, once it shows: its id and where it lies.
  std::optional<std::pair<QString, QRect>> trayIcon() {
    std::optional<std::pair<QString, QRect>> icon;
    waitFor([&] {
      for (const QByteArray& line : run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"}).output.split('\n')) {
        const QString id = QString::fromUtf8(line.trimmed());
        if (auto frame = geometryOf(id); frame && frame->width() >= 8 && frame->width() <= 64 && frame->height() <= 64)
          icon = std::make_pair(id, *frame);
      }
      return icon.has_value();
    });
    return icon;
  }

  fs::path work;
};

TEST_F(OpenImagesOnX11, TheLauncherHandsFilesToTheRunningInstance) {
  ToolRun launched = inFolder("gio", {"launch", entry("dev.lumvik.pictrove.desktop"), "photo.png", "notes.txt",
                                      "broken.jpg"});
  ASSERT_EQ(launched.exitCode, 0) << launched.output.toStdString();
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^photo$"); }, 10000ms)) << "no editor";
  // The refused files are named in one alert, after the editor (its text is
  // checked on the model, in OpenImagesTests).
  ASSERT_TRUE(waitFor([] { return visibleWindowsNamed("^Pictrove$") == 1; }, 10000ms)) << "no alert";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(visibleWindowsNamed("^Pictrove$"), 1) << "more than one alert";
  ToolRun alert = run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove$"});
  xdotool({"windowactivate", "--sync", QString::fromUtf8(alert.output.trimmed())});
  press("Return");
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove$"); })) << "the alert stays";
  // Still one instance: the launched process handed over and ended.
  EXPECT_EQ(app->state(), QProcess::Running);
}

// Image files dragged from another program onto the tray icon open in the
// editor; the drag is Qt's own, over the X server's drag and drop. With
// Open images off the icon takes nothing.
TEST_F(OpenImagesOnX11, ImageFilesDroppedOnTheTrayIconOpenInTheEditor) {
  struct Case {
    const char* name;
    bool openImages;
  } cases[] = {{"on", true}, {"off", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quit();
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "openImages": )" +
               std::string(c.openImages ? "true" : "false") + R"(, "saveFolderPath": ")" + saveFolder.string() +
               R"("}})");
    std::optional<QRect> tray;
    if (auto icon = trayIcon()) tray = icon->second;
    ASSERT_TRUE(tray) << "no tray icon";
    QProcess source;
    source.setProcessEnvironment(environment());
    source.start(PICTROVE_DRAG_SOURCE, {QString::fromStdString((work / "photo.png").string()),
                                        QString::fromStdString((work / "notes.txt").string())});
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove drag source$"); })) << "no drag source";
    const QRect from = *visibleWindowFrame("^Pictrove drag source$");
    const QPoint start = from.center(), end = tray->center();
    QStringList steps{"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown", "1"};
    for (int i = 1; i <= 12; ++i) {
      QPoint at = start + (end - start) * i / 12;
      steps << "sleep" << "0.05" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    steps << "sleep" << "0.3" << "mousemove" << QString::number(end.x() + 1) << QString::number(end.y()) << "sleep"
          << "0.3" << "mouseup" << "1";
    xdotool(steps);
    ASSERT_TRUE(source.waitForReadyRead(10000)) << "the drag didn't end";
    EXPECT_EQ(source.readAllStandardOutput().trimmed().toStdString(), c.openImages ? "copy" : "none");
    if (c.openImages) {
      EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^photo$"); }, 10000ms)) << "no editor";
    } else {
      std::this_thread::sleep_for(1s);
      EXPECT_FALSE(visibleWindowNamed("^photo$"));
    }
    // The text file was left alone: no alert names it.
    EXPECT_FALSE(visibleWindowNamed("^Pictrove$"));
    source.kill();
    source.waitForFinished();
  }
}

TEST_F(OpenImagesOnX11, TheBusRefusesWhatIsNoAbsoluteFilePath) {
  struct Case {
    const char* name;
    QString method;
    QStringList arguments;
  };
  const Case cases[] = {
      {"relative", "Open", {"['photo.png']"}},
      {"a web link", "Open", {"['https://example.com/a.png']"}},
      {"a file URL", "RunService", {"compress", "['file:///tmp/a.png']"}},
      {"one bad among good", "Open", {"['" + QString::fromStdString((work / "photo.png").string()) + "', 'x.png']"}},
      {"no such service", "RunService", {"shrink", "['" + QString::fromStdString((work / "photo.png").string()) + "']"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = call(c.method, c.arguments);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.output.contains("org.freedesktop.DBus.Error.InvalidArgs")) << r.output.toStdString();
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(visibleWindowNamed("^photo$")) << "a refused call opened the image";
  EXPECT_FALSE(fs::exists(work / "photo compressed.jpg"));
}

TEST_F(OpenImagesOnX11, CompressFromTheCommandLineAndItsHiddenEntryWritesNewCopies) {
  ToolRun first = inFolder(QString::fromStdString(PICTROVE_APP), {"--service=compress", "photo.png"});
  EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
  EXPECT_TRUE(waitFor([this] { return fs::exists(work / "photo compressed.jpg"); }, 10000ms));
  ToolRun second = inFolder("gio", {"launch", entry("dev.lumvik.pictrove.compress.desktop"), "photo.png"});
  EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
  EXPECT_TRUE(waitFor([this] { return fs::exists(work / "photo compressed 2.jpg"); }, 10000ms));
  for (const char* name : {"photo compressed.jpg", "photo compressed 2.jpg"}) {
    ToolRun identify = run("identify", {"-format", "%m %wx%h", QString::fromStdString((work / name).string())});
    EXPECT_EQ(identify.output.toStdString(), "JPEG 200x150") << name;
  }

  ToolRun wrong = inFolder(QString::fromStdString(PICTROVE_APP), {"--service=shrink", "photo.png"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.output.contains("Pictrove --service takes one of: annotate, beautify, compress, copyText, redact."))
      << wrong.output.toStdString();
}

// The file manager offers the hidden compress entry for videos too, and a
// video it hands over is shrunk into the save folder like one dropped on the notch.
TEST_F(OpenImagesOnX11, AVideoChosenInTheFileManagerIsCompressedIntoTheSaveFolder) {
  ToolRun made = run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=30:duration=2",
                                "-pix_fmt", "yuv420p", QString::fromStdString((work / "clip.mp4").string())},
                     60000);
  ASSERT_EQ(made.exitCode, 0);
  // Installed as a package installs them: the entries with the desktop
  // database GIO looks types up in. They take the place of the launcher entry
  // the running bundle wrote for itself.
  fs::path applications = home / "data" / "applications";
  fs::create_directories(applications);
  for (const auto& e : fs::directory_iterator(fs::path(PICTROVE_SHARE) / "applications"))
    fs::copy_file(e.path(), applications / e.path().filename(), fs::copy_options::overwrite_existing);
  ASSERT_EQ(run("update-desktop-database", {QString::fromStdString(applications.string())}).exitCode, 0);
  QProcess mime;
  mime.setProcessEnvironment(environment());
  mime.start("gio", {"mime", "video/mp4"});
  ASSERT_TRUE(mime.waitForFinished(20000));
  EXPECT_TRUE(mime.readAllStandardOutput().contains("dev.lumvik.pictrove.compress.desktop"))
      << "the file manager doesn't offer Compress for a video";

  ToolRun launched = inFolder("gio", {"launch", entry("dev.lumvik.pictrove.compress.desktop"), "clip.mp4"});
  ASSERT_EQ(launched.exitCode, 0) << launched.output.toStdString();
  fs::path copy = saveFolder / "clip compressed.mp4";
  ASSERT_TRUE(waitFor([&] { return fs::exists(copy); }, 60s)) << "no compressed copy";
  ToolRun probe = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_type",
                                  "-of", "csv=p=0", QString::fromStdString(copy.string())});
  EXPECT_EQ(probe.output.trimmed(), "video");
  EXPECT_TRUE(fs::exists(work / "clip.mp4")) << "the chosen video stays";
}

// Another X client that holds the clipboard, and what it was asked for so
// far: one that never answers for it, or one that answers as a hostile
// program would (tests/Platform/Peers/HostileClipboardOwner.c).
struct ClipboardPeer {
  ClipboardPeer(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments = {}) {
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForReadyRead(10000)) << "the owner didn't start";
    EXPECT_TRUE(process.readLine().startsWith("owner"));
  }
  ~ClipboardPeer() {
    process.kill();
    process.waitForFinished();
  }
  bool askedFor(const QByteArray& target) { return saidLine("asked " + target); }
  bool saidLine(const QByteArray& line) {
    process.waitForReadyRead(100);
    said += process.readAllStandardOutput();
    return said.contains(line + "\n");
  }
  QProcess process;
  QByteArray said;
};

struct SilentOwner : ClipboardPeer {
  explicit SilentOwner(const QProcessEnvironment& environment)
      : ClipboardPeer(environment, PICTROVE_SILENT_CLIPBOARD_OWNER) {}
};

struct HostileOwner : ClipboardPeer {
  HostileOwner(const QProcessEnvironment& environment, const QStringList& arguments)
      : ClipboardPeer(environment, PICTROVE_HOSTILE_CLIPBOARD_OWNER, arguments) {}
};

// The clipboard is asked what it offers when the tray menu opens, for its
// "Edit Image from Clipboard"; the start leaves it alone, and image plugins
// stay unloaded.
TEST_F(OpenImagesOnX11, TheClipboardIsAskedForItsTypesWhenTheTrayMenuOpensNotAtTheStart) {
  quit();
  SilentOwner owner(environment());
  launch(saveFolder.string());
  const std::string maps = "/proc/" + std::to_string(app->processId()) + "/maps";
  auto pluginsLoaded = [&maps] {
    std::ifstream in(maps);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str().find("/imageformats/libqtiff.so") != std::string::npos;
  };
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(owner.askedFor("TARGETS")) << "asked at the start";
  EXPECT_FALSE(pluginsLoaded());
  ToolRun tray;
  ASSERT_TRUE(waitFor([&] {
    tray = run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"});
    return tray.exitCode == 0;
  })) << "no tray icon";
  xdotool({"mousemove", "--window", QString::fromUtf8(tray.output.trimmed().split('\n').front()), "5", "5", "click", "1"});
  EXPECT_TRUE(waitFor([&] { return owner.askedFor("TARGETS"); })) << "the opened menu didn't ask the clipboard";
  press("Escape");
}

class ClipboardImageOnX11 : public OpenImagesOnX11 {
 protected:
  void editImageFromClipboard() {
    openPalette();
    xdotool({"type", "--delay", "20", "Edit Image from Clipboard"});
    press("Return");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(palette); })) << "the palette stays";
  }
  // A window of ours the size of an editor: neither the tray icon, the
  // palette nor a notice.
  static bool editorShows() {
    ToolRun ours = run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"});
    for (const QByteArray& id : ours.output.trimmed().split('\n')) {
      if (id.isEmpty()) continue;
      auto frame = geometryOf(QString::fromUtf8(id));
      QString name = QString::fromUtf8(run("xdotool", {"getwindowname", QString::fromUtf8(id)}).output.trimmed());
      if (frame && frame->width() > 300 && frame->height() > 200 && !name.startsWith("Pictrove")) return true;
    }
    return false;
  }
  // xclip holding `image` as PNG, once another program can read it.
  void xclipCopies(QProcess& xclip, const QImage& image) {
    const QString file = QString::fromStdString((work / "copied.png").string());
    ASSERT_TRUE(image.save(file));
    xclip.setProcessEnvironment(environment());
    xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file});
    ASSERT_TRUE(xclip.waitForStarted());
    ASSERT_TRUE(waitFor([] {
      return run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}).output.contains("image/png");
    })) << "xclip holds nothing";
  }
  static constexpr const char* palette = "^Pictrove Command Palette$";
  static constexpr const char* unreadable = "^Pictrove couldn't read the image on the clipboard.$";
};

// Another program's screenshot of several megabytes, which comes over the
// X server in INCR pieces, opens in the editor.
TEST_F(ClipboardImageOnX11, AnotherProgramsLargeImageOpensInTheEditor) {
  QProcess xclip;
  xclipCopies(xclip, noise(1500, 1000, 5));
  ASSERT_GT(fs::file_size(work / "copied.png"), 3u * 1024 * 1024);
  editImageFromClipboard();
  EXPECT_TRUE(waitFor(editorShows, 20s)) << "no editor; " << errors();
  EXPECT_FALSE(visibleWindowNamed(unreadable));
  xclip.kill();
  xclip.waitForFinished();
}

// A clipboard owner that never answers holds up nothing: the palette opens
// again while the clipboard is asked, and once the owner has kept silent
// past the deadline the notice says the image couldn't be read. Asked on
// the GUI thread, the application stood still until Qt gave up, then said
// there was no image.
TEST_F(ClipboardImageOnX11, AnOwnerThatNeverAnswersFreezesNothing) {
  SilentOwner owner(environment());
  editImageFromClipboard();
  openPalette();
  EXPECT_FALSE(visibleWindowNamed(unreadable)) << "the notice came before the palette";
  press("Escape");
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed(unreadable); }, 30s)) << "no notice; " << errors();
  EXPECT_TRUE(owner.askedFor("TARGETS"));
  EXPECT_FALSE(editorShows());
}

class HostileClipboardOnX11 : public ClipboardImageOnX11 {
 protected:
  // Another program copies a screenshot: Edit Image from Clipboard opens it
  // within 3 s.
  void anotherProgramsCopyOpensAtOnce() {
    QProcess xclip;
    xclipCopies(xclip, noise(900, 600, 9));
    QElapsedTimer copied;
    copied.start();
    editImageFromClipboard();
    EXPECT_TRUE(waitFor(editorShows, 10s)) << "no editor; " << errors();
    EXPECT_LT(copied.elapsed(), 3000) << "the editor took that long after the copy";
    xclip.kill();
    xclip.waitForFinished();
  }
  void expectNoStallOver200ms() {
    for (const std::string& stall : stallsOver(200ms)) ADD_FAILURE() << stall;
  }
};

// An owner that hands out 16 bytes every 2.5 s, each piece in time: the
// image it offers never comes, but once another program copies, Edit Image
// from Clipboard opens that copy within 3 s, and the application never
// stands still. The one read of the trickle used to hold every later one.
TEST_F(HostileClipboardOnX11, ATricklingOwnerHoldsUpNoLaterCopy) {
  {
    HostileOwner trickle(environment(), {"trickle", "image/png"});
    editImageFromClipboard();
    ASSERT_TRUE(waitFor([&] { return trickle.askedFor("image/png"); }, 10s)) << "the image wasn't asked for";
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(editorShows());
    anotherProgramsCopyOpensAtOnce();
  }
  expectNoStallOver200ms();
}

// A list of files another program offers, 15 MB of it and 500 MB of it,
// read as the application follows the clipboard: the GUI never stands
// still, and the next copy opens. The list used to be read whole and
// parsed on the GUI thread.
TEST_F(HostileClipboardOnX11, AHugeListOfFilesStopsNothing) {
  for (const char* megabytes : {"15", "500"}) {
    SCOPED_TRACE(megabytes);
    HostileOwner list(environment(), {"list", megabytes});
    // The palette follows the clipboard for its Edit Image from Clipboard.
    openPalette();
    ASSERT_TRUE(waitFor([&] { return list.askedFor("text/uri-list"); }, 10s)) << "the list wasn't asked for";
    std::this_thread::sleep_for(2s);
    press("Escape");
  }
  anotherProgramsCopyOpensAtOnce();
  expectNoStallOver200ms();
}

// Another program dragging over the tray icon, its XDND messages sent
// straight to the icon's window (HostileClipboardOwner's drag mode).
struct DragPeer : ClipboardPeer {
  DragPeer(const QProcessEnvironment& environment, const QString& target, const QStringList& arguments)
      : ClipboardPeer(environment, PICTROVE_HOSTILE_CLIPBOARD_OWNER, QStringList{"drag", target} + arguments) {}
  void send(const char* line) {
    process.write(QByteArray(line) + "\n");
    process.waitForBytesWritten(1000);
  }
};

using HostileDragOnX11 = HostileClipboardOnX11;

// The files a drag names are read off the GUI thread with the clipboard's
// limits: a source that trickles its list holds up no window and its drop,
// once the whole read's time is up, opens nothing; a list past the size read
// is refused; a list given at once still opens its image, the other files
// left alone, also after a source that vanished mid-drag. Qt read the list
// on the GUI thread as the drag came in, a piece at a time with no end.
TEST_F(HostileDragOnX11, ADragsSourceHoldsUpNothingAndAWholeListStillOpens) {
  std::optional<std::pair<QString, QRect>> icon = trayIcon();
  ASSERT_TRUE(icon) << "no tray icon";
  {
    SCOPED_TRACE("trickle");
    DragPeer trickle(environment(), icon->first, {"trickle", "text/uri-list", "500"});
    ASSERT_TRUE(waitFor([&] { return trickle.askedFor("text/uri-list"); }, 10s)) << "the list wasn't asked for";
    // Taken while it is read.
    EXPECT_TRUE(waitFor([&] { return trickle.saidLine("status 1"); }));
    trickle.send("drop");
    EXPECT_TRUE(waitFor([&] { return trickle.saidLine("finished 1"); }));
    openPalette();
    press("Escape");
    // Past the whole read's 10 s.
    std::this_thread::sleep_for(11s);
    EXPECT_FALSE(visibleWindowNamed("^Pictrove$")) << "the drop said something";
  }
  {
    SCOPED_TRACE("500 MB");
    DragPeer list(environment(), icon->first, {"list", "500"});
    ASSERT_TRUE(waitFor([&] { return list.askedFor("text/uri-list"); }, 10s)) << "the list wasn't asked for";
    EXPECT_TRUE(waitFor([&] {
      list.send("position");
      return list.saidLine("status 0");
    })) << "a list too long is taken";
    list.send("drop");
    EXPECT_TRUE(waitFor([&] { return list.saidLine("finished 0"); }));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(visibleWindowNamed("^Pictrove$")) << "the files of a list too long were opened";
  }
  {
    // Gone mid-way, with no drop or leave: Qt takes the next source's drag
    // for a move of this one.
    SCOPED_TRACE("vanished");
    DragPeer trickle(environment(), icon->first, {"trickle", "text/uri-list", "500"});
    EXPECT_TRUE(waitFor([&] { return trickle.saidLine("status 1"); }));
  }
  {
    SCOPED_TRACE("whole");
    DragPeer files(environment(), icon->first,
                   {"files", QUrl::fromLocalFile(QString::fromStdString((work / "photo.png").string())).toString(),
                    QUrl::fromLocalFile(QString::fromStdString((work / "notes.txt").string())).toString()});
    EXPECT_TRUE(waitFor([&] { return files.saidLine("status 1"); })) << "the image isn't taken";
    files.send("drop");
    EXPECT_TRUE(waitFor([&] { return files.saidLine("finished 1"); }));
    EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^photo$"); }, 10000ms)) << "no editor";
    EXPECT_FALSE(visibleWindowNamed("^Pictrove$"));
  }
  expectNoStallOver200ms();
}

}  // namespace
}  // namespace pictrove::x11test
