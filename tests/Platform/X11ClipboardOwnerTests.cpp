// A screenshot's copy served from its file by our own CLIPBOARD owner, on an
// Xvfb of the test's own, to xclip: the file whole through INCR pieces, the
// targets, a requestor that stops mid-transfer, a file replaced or written
// over before the paste, and another owner taking the clipboard. Labelled x11.
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUrl>

#include "Platform/Linux/Clipboard/FileImageCopy.h"
#include "Platform/X11/X11ClipboardOwner.h"
#include "Platform/X11/XcbReply.h"
#include "tests/Platform/PrivateXServer.h"
#include "tests/Platform/X11EventLoop.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;

QByteArray noise(qsizetype size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& b : bytes) b = char(random());
  return bytes;
}

struct Pasted {
  int exitCode = -1;
  QByteArray out;
};

struct Session {
  x11test::PrivateXServer server{"320x240x24"};
  std::optional<x11test::DisplayScope> display;
  TemporaryFolder folder;

  Session() {
    x11test::ensureApplication();
    if (server.ok()) display.emplace(server.display());
  }

  std::filesystem::path write(const std::string& name, const QByteArray& bytes) {
    std::filesystem::path file = folder.path() / name;
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
    return file;
  }

  std::unique_ptr<QProcess> xclip(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(server.display()));
    process->setProcessEnvironment(env);
    process->start("xclip", arguments);
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // xclip's paste of `target`, the event loop turning meanwhile as the
  // application's does.
  Pasted paste(const QString& target) {
    auto process = xclip({"-selection", "clipboard", "-t", target, "-o"});
    EXPECT_TRUE(x11test::processEventsUntil([&] { return process->state() == QProcess::NotRunning; }, 30000ms))
        << "xclip didn't end";
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished();
    }
    return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1, process->readAllStandardOutput()};
  }

  // Until the owner holds the clipboard for xclip to read.
  bool served(X11ClipboardOwner& owner, const QMimeData* data) {
    return x11test::processEventsUntil(
        [&] { return owner.holds(data) && paste("TARGETS").out.contains("image/png"); }, 10000ms);
  }
};

// A requestor that asks for `target`, takes the INCR announcement and then
// a piece each `pace` for `takingFor` (none at all by default: the owner's
// first piece stays where it put it).
struct SlowRequestor {
  xcb_connection_t* c = nullptr;
  bool incr = false;
  int pieces = 0;
  // When the last piece came, counted from the announcement.
  std::chrono::milliseconds lastPieceAt{0};

  explicit SlowRequestor(const char* target, std::chrono::milliseconds pace = 0ms,
                         std::chrono::milliseconds takingFor = 0ms) {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    auto atom = [&](const char* name) {
      Freed<xcb_intern_atom_reply_t> reply{
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr)};
      return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    };
    const xcb_atom_t property = atom("STALLED");
    xcb_convert_selection(c, window, atom("CLIPBOARD"), atom(target), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // Read and deleted: the owner sends its next piece.
    auto take = [&] {
      Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
          c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr)};
      xcb_flush(c);
      return reply ? reply->type : xcb_atom_t(XCB_NONE);
    };
    const auto now = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> announced;
    auto end = now() + 10s;
    while (now() < end) {
      XcbEvent event(xcb_poll_for_event(c));
      if (event.p == nullptr) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      if (!announced) {
        if (event.type() != XCB_SELECTION_NOTIFY) continue;
        incr = take() == atom("INCR");
        if (!incr || takingFor == 0ms) return;
        announced = now();
        end = *announced + takingFor;
        continue;
      }
      if (event.type() != XCB_PROPERTY_NOTIFY) continue;
      auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event.p);
      if (change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE) continue;
      std::this_thread::sleep_for(pace);
      take();
      ++pieces;
      lastPieceAt = std::chrono::duration_cast<std::chrono::milliseconds>(now() - *announced);
    }
  }
  ~SlowRequestor() {
    if (c != nullptr) xcb_disconnect(c);
  }
};

TEST(X11ClipboardOwner, APasteGetsTheFileWholeInPiecesWithItsTargetsAndMarkdownMadeOnTheGuiThread) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  const QByteArray png = noise(5 * 1024 * 1024 + 77, 3);
  const std::filesystem::path file = s.write("Screenshot.png", png);
  std::optional<bool> madeOnGui;
  X11ClipboardOwner owner;
  auto* copy = new FileImageCopy(CopyFile(file), [&] {
    madeOnGui = QThread::currentThread() == QCoreApplication::instance()->thread();
    return std::string("![Screenshot](Screenshot.png)");
  });
  ASSERT_TRUE(owner.takes(*copy));
  owner.set(copy);
  EXPECT_TRUE(owner.holds(copy)) << "held from the copy on";
  bool placed = false;
  owner.whenSet([&] { placed = true; });
  EXPECT_FALSE(placed) << "told before the server made us the owner";
  ASSERT_TRUE(x11test::processEventsUntil([&] { return placed; }, 10000ms));
  EXPECT_TRUE(owner.holds(copy));

  // Owned once told so: the first paste is answered.
  const QByteArray targets = s.paste("TARGETS").out;
  for (const char* target : {"TARGETS", "TIMESTAMP", "image/png", "text/uri-list", "text/markdown"})
    EXPECT_TRUE(targets.contains(target)) << target << " in " << targets.toStdString();

  Pasted pasted = s.paste("image/png");
  EXPECT_EQ(pasted.exitCode, 0);
  EXPECT_EQ(pasted.out.size(), png.size());
  EXPECT_TRUE(pasted.out == png) << "the file's bytes, through INCR";

  EXPECT_EQ(s.paste("text/uri-list").out.trimmed(),
            QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded());
  EXPECT_EQ(s.paste("text/markdown").out, "![Screenshot](Screenshot.png)");
  EXPECT_EQ(madeOnGui, std::optional<bool>(true));
}

// One requestor that stopped taking pieces holds up nobody: the next paste
// is answered whole while it waits.
TEST(X11ClipboardOwner, ARequestorThatStallsMidTransferDoesntHoldUpTheNextPaste) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  const QByteArray png = noise(4 * 1024 * 1024 + 5, 5);
  X11ClipboardOwner owner;
  auto* copy = new FileImageCopy(CopyFile(s.write("Big.png", png)), nullptr);
  owner.set(copy);
  ASSERT_TRUE(s.served(owner, copy));
  SlowRequestor stalled("image/png");
  ASSERT_TRUE(stalled.incr) << "the stalled requestor was offered pieces";
  for (int i = 0; i < 2; ++i) {
    Pasted pasted = s.paste("image/png");
    EXPECT_EQ(pasted.exitCode, 0);
    EXPECT_TRUE(pasted.out == png);
  }
}

// A requestor that takes each piece just inside the deadline is left once
// the whole transfer has taken longer than the whole deadline, and the next
// paste is answered.
TEST(X11ClipboardOwner, ARequestorThatTricklesIsLeftAtTheWholeDeadline) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  const QByteArray png = noise(4 * 1024 * 1024 + 5, 9);
  X11ClipboardOwner owner(400ms, 1500ms);
  auto* copy = new FileImageCopy(CopyFile(s.write("Big.png", png)), nullptr);
  owner.set(copy);
  ASSERT_TRUE(s.served(owner, copy));
  SlowRequestor trickling("image/png", 250ms, 4000ms);
  ASSERT_TRUE(trickling.incr);
  EXPECT_GT(trickling.pieces, 2) << "each piece came inside the deadline";
  EXPECT_LT(trickling.lastPieceAt, 2000ms) << trickling.pieces << " pieces, still sent after the whole deadline";
  Pasted pasted = s.paste("image/png");
  EXPECT_EQ(pasted.exitCode, 0);
  EXPECT_TRUE(pasted.out == png);
}

// The copy is the file as copied: an edit saved over it (a new file put in
// its place), the file removed or a folder in its place still paste what
// was copied; a file written over in place pastes nothing, and the owner
// goes on answering.
TEST(X11ClipboardOwner, TheCopyOutlivesItsFileReplacedOrGoneButNotRewrittenInPlace) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  X11ClipboardOwner owner;
  const QByteArray png = noise(600 * 1024, 7);
  const std::filesystem::path file = s.write("Gone.png", png);
  auto* copy = new FileImageCopy(CopyFile(file), nullptr);
  owner.set(copy);
  ASSERT_TRUE(s.served(owner, copy));
  EXPECT_TRUE(s.paste("image/png").out == png) << "the file as copied";
  std::filesystem::rename(s.write("Edited.png", noise(600 * 1024, 8)), file);
  EXPECT_TRUE(s.paste("image/png").out == png) << "another file in its place";
  std::filesystem::remove(file);
  EXPECT_TRUE(s.paste("image/png").out == png) << "the file removed";
  std::filesystem::create_directory(file);
  EXPECT_TRUE(s.paste("image/png").out == png) << "a folder in its place";
  std::filesystem::remove(file);

  const std::filesystem::path rewritten = s.write("Rewritten.png", png);
  auto* again = new FileImageCopy(CopyFile(rewritten), nullptr);
  owner.set(again);
  ASSERT_TRUE(s.served(owner, again));
  EXPECT_TRUE(s.paste("image/png").out == png);
  {
    std::ofstream over(rewritten, std::ios::binary | std::ios::trunc);
    over << "written over in place";
  }
  Pasted over = s.paste("image/png");
  EXPECT_NE(over.exitCode, 0);
  EXPECT_TRUE(over.out.isEmpty()) << "a file written over in place";
  EXPECT_TRUE(s.paste("TARGETS").out.contains("image/png")) << "the owner still answers";
  EXPECT_TRUE(owner.holds(again));
  copy = again;

  // The next copy is served as the first was.
  const QByteArray small = noise(1000, 9);
  auto* next = new FileImageCopy(CopyFile(s.write("Small.png", small)), nullptr);
  owner.set(next);
  EXPECT_FALSE(owner.holds(copy));
  ASSERT_TRUE(s.served(owner, next));
  EXPECT_TRUE(s.paste("image/png").out == small);
}

// Another program's copy ends ours, and the GUI thread is told of it once
// ours no longer holds; only copies that are their file come here.
TEST(X11ClipboardOwner, AnotherOwnerTakesTheClipboardFromUs) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  X11ClipboardOwner owner;
  QMimeData text;
  text.setText("words");
  EXPECT_FALSE(owner.takes(text));
  auto* copy = new FileImageCopy(CopyFile(s.write("Shot.png", noise(100, 1))), nullptr);
  std::vector<bool> heldWhenTold;
  owner.setLostHandler([&] { heldWhenTold.push_back(owner.holds(copy)); });
  owner.set(copy);
  ASSERT_TRUE(s.served(owner, copy));
  EXPECT_TRUE(heldWhenTold.empty()) << "told of a loss while holding";
  const std::filesystem::path words = s.write("words.txt", "someone else's");
  auto other = s.xclip({"-quiet", "-selection", "clipboard", "-i", QString::fromStdString(words.string())});
  EXPECT_TRUE(x11test::processEventsUntil([&] { return !heldWhenTold.empty(); }, 10000ms)) << "never told";
  EXPECT_EQ(heldWhenTold, std::vector<bool>{false});
  EXPECT_EQ(s.paste("UTF8_STRING").out, "someone else's");
  other->kill();
  other->waitForFinished();
}

}  // namespace
}  // namespace pictrove
