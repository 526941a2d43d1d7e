// Other programs' copies read off the GUI thread, on an Xvfb of the test's
// own: xclip, which hands anything over a megabyte in INCR pieces, xclip
// stopped, as a program that hangs, and hostile owners that trickle their
// answer or offer an endless list. Labelled x11.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "Platform/X11/X11ClipboardReader.h"
#include "tests/Platform/PrivateXServer.h"
#include "tests/Platform/X11EventLoop.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;
using Failure = ClipboardReader::Failure;

struct Session {
  x11test::PrivateXServer server{"320x240x24"};
  std::optional<x11test::DisplayScope> display;
  TemporaryFolder folder;
  std::vector<std::unique_ptr<QProcess>> owners;

  Session() {
    x11test::ensureApplication();
    if (server.ok()) display.emplace(server.display());
  }
  ~Session() {
    for (auto& owner : owners) {
      ::kill(pid_t(owner->processId()), SIGCONT);
      owner->kill();
      owner->waitForFinished();
    }
  }

  // The hostile owner (tests/Platform/Peers) with `arguments`, once it holds the clipboard.
  QProcess& hostileHolds(const QStringList& arguments) {
    auto owner = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(server.display()));
    owner->setProcessEnvironment(env);
    owner->start(PICTROVE_HOSTILE_CLIPBOARD_OWNER, arguments);
    EXPECT_TRUE(owner->waitForReadyRead(10000) && owner->readLine().startsWith("owner")) << "the owner didn't start";
    owners.push_back(std::move(owner));
    return *owners.back();
  }

  // xclip holding `bytes` as `target`, in the foreground, so that it can be stopped.
  QProcess& xclipHolds(const QByteArray& bytes, const QString& target) {
    const QString file = QString::fromStdString((folder.path() / ("copy" + std::to_string(owners.size()))).string());
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    auto xclip = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(server.display()));
    xclip->setProcessEnvironment(env);
    xclip->start("xclip", {"-quiet", "-selection", "clipboard", "-t", target, "-i", file});
    EXPECT_TRUE(xclip->waitForStarted());
    owners.push_back(std::move(xclip));
    return *owners.back();
  }
};

template <class Answer, class Ask>
Answer asked(Ask ask) {
  QObject owner;
  std::optional<Answer> answer;
  ask(&owner, [&](Answer a) { answer = std::move(a); });
  EXPECT_FALSE(answer) << "answered before the call returned";
  EXPECT_TRUE(x11test::processEventsUntil([&] { return answer.has_value(); }, 30000ms)) << "no answer";
  return answer.value_or(Answer(Failure::unreachable));
}

// A read left running while the test goes on; its answer once it came.
template <class Answer>
struct Pending {
  QObject owner;
  std::optional<Answer> answer;
  QElapsedTimer since;
  Pending() { since.start(); }
  bool came(std::chrono::milliseconds within) {
    return x11test::processEventsUntil([&] { return answer.has_value(); }, within);
  }
};

std::unique_ptr<Pending<ClipboardReader::Bytes>> startBytes(ClipboardReader& reader, const std::string& type,
                                                            qsizetype limit = ClipboardReader::largest) {
  auto pending = std::make_unique<Pending<ClipboardReader::Bytes>>();
  reader.bytes(type, limit, &pending->owner, [p = pending.get()](ClipboardReader::Bytes b) { p->answer = std::move(b); });
  return pending;
}

ClipboardReader::Types typesOf(ClipboardReader& reader) {
  return asked<ClipboardReader::Types>([&](Background::Guard owner, auto then) { reader.types(owner, then); });
}

ClipboardReader::Bytes bytesOf(ClipboardReader& reader, const std::string& type) {
  return asked<ClipboardReader::Bytes>([&](Background::Guard owner, auto then) { reader.bytes(type, owner, then); });
}

// Until the owner has taken the clipboard.
bool offers(ClipboardReader& reader, const std::string& type) {
  return x11test::processEventsUntil(
      [&] {
        auto types = typesOf(reader);
        auto* names = std::get_if<std::vector<std::string>>(&types);
        return names != nullptr && std::find(names->begin(), names->end(), type) != names->end();
      },
      10000ms);
}

QByteArray noise(qsizetype size) {
  std::mt19937 random(11);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& b : bytes) b = char(random());
  return bytes;
}

TEST(X11ClipboardReader, AnotherProgramsCopyComesWholeSmallOrInPieces) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  X11ClipboardReader reader;
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(Failure::empty)) << "nobody holds it yet";
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"small", noise(20000)}, {"several megabytes, in INCR pieces", noise(6 * 1024 * 1024 + 13)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess* before = s.owners.empty() ? nullptr : s.owners.back().get();
    s.xclipHolds(c.bytes, "image/png");
    // Until the copy before has gone, it may still be the one asked.
    if (before != nullptr) EXPECT_TRUE(before->waitForFinished(5000)) << "the owner before holds on";
    ASSERT_TRUE(offers(reader, "image/png"));
    EXPECT_EQ(typesOf(reader), ClipboardReader::Types(std::vector<std::string>{"image/png"}))
        << "TARGETS itself isn't a type of the data";
    ClipboardReader::Bytes read = bytesOf(reader, "image/png");
    ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
    EXPECT_EQ(std::get<QByteArray>(read).size(), c.bytes.size());
    EXPECT_TRUE(std::get<QByteArray>(read) == c.bytes);
  }
  // Text, under the name Qt gives X11's text targets.
  s.xclipHolds("words, copied", "UTF8_STRING");
  ASSERT_TRUE(offers(reader, "text/plain"));
  EXPECT_EQ(bytesOf(reader, "text/plain"), ClipboardReader::Bytes(QByteArray("words, copied")));
}

// A stopped owner is left at the deadline, and the answer it gives once it
// goes on isn't taken for the answer to a later question.
TEST(X11ClipboardReader, AnOwnerThatDoesntAnswerIsLeftAndItsLateAnswerIgnored) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  const QByteArray png = noise(3000);
  QProcess& xclip = s.xclipHolds(png, "image/png");
  {
    X11ClipboardReader waiting;
    ASSERT_TRUE(offers(waiting, "image/png"));
  }
  X11ClipboardReader reader(300ms);
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(std::vector<std::string>{"image/png"})) << "its first question";
  ::kill(pid_t(xclip.processId()), SIGSTOP);
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(Failure::noAnswer));
  EXPECT_EQ(bytesOf(reader, "image/png"), ClipboardReader::Bytes(Failure::noAnswer));
  ::kill(pid_t(xclip.processId()), SIGCONT);
  EXPECT_EQ(bytesOf(reader, "image/png"), ClipboardReader::Bytes(png));
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(std::vector<std::string>{"image/png"}));
}

// An owner that hands out 16 bytes every 2.5 s, each piece inside the
// silence the reader allows: another program's copy ends that read at once,
// a read asked meanwhile isn't held up by it, and the new copy is read in
// full. The one read used to hold the reader for ever.
TEST(X11ClipboardReader, ATricklingOwnerHoldsUpNoOtherReadAndIsLeftWhenAnotherProgramCopies) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  X11ClipboardReader reader;
  s.hostileHolds({"trickle", "image/png"});
  auto trickled = startBytes(reader, "image/png");
  EXPECT_FALSE(trickled->came(1000ms)) << "the trickle can't have ended yet";
  QElapsedTimer asked;
  asked.start();
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(std::vector<std::string>{"image/png"}));
  EXPECT_LT(asked.elapsed(), 1000) << "the types waited for the trickling read";

  const QByteArray png = noise(6 * 1024 * 1024 + 5);
  s.xclipHolds(png, "image/png");
  QElapsedTimer copied;
  copied.start();
  ASSERT_TRUE(trickled->came(3000ms)) << "the trickling read went on after another program copied";
  EXPECT_EQ(*trickled->answer, ClipboardReader::Bytes(Failure::changed));
  ASSERT_TRUE(offers(reader, "image/png"));
  EXPECT_TRUE(bytesOf(reader, "image/png") == ClipboardReader::Bytes(png));
  EXPECT_LT(copied.elapsed(), 3000) << "the new copy took that long";
}

// However promptly each piece comes, a read ends at its whole deadline; and
// the owner, still writing pieces into the window the read used, writes
// into no later read.
TEST(X11ClipboardReader, AReadEndsAtItsWholeDeadlineAndTheOwnersLaterPiecesGoNowhere) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  struct Case {
    const char* name;
    QString period;
    std::chrono::milliseconds whole;
  } cases[] = {{"a piece every 2.5 s", "2500", 4000ms}, {"a piece every 10 ms", "10", 1000ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    X11ClipboardReader reader(ClipboardReader::deadline, c.whole);
    s.hostileHolds({"trickle", "image/png", c.period});
    auto trickled = startBytes(reader, "image/png");
    ASSERT_TRUE(trickled->came(c.whole + 2000ms)) << "the read never ended";
    EXPECT_EQ(*trickled->answer, ClipboardReader::Bytes(Failure::noAnswer));
    EXPECT_GE(trickled->since.elapsed(), c.whole.count() - 100);
    // Another program's copy, in INCR pieces, read while the one left keeps writing.
    const QByteArray png = noise(3 * 1024 * 1024 + 1);
    s.xclipHolds(png, "image/png");
    ASSERT_TRUE(offers(reader, "image/png"));
    for (int i = 0; i < 3; ++i) {
      ClipboardReader::Bytes read = bytesOf(reader, "image/png");
      ASSERT_TRUE(std::holds_alternative<QByteArray>(read)) << i;
      EXPECT_EQ(std::get<QByteArray>(read).size(), png.size()) << i;
      EXPECT_TRUE(std::get<QByteArray>(read) == png) << i;
    }
  }
}

// A 500 MB list of files is left at the read's limit, without reading it:
// its owner says how long it is before the first piece.
TEST(X11ClipboardReader, AnEndlessOfferIsLeftAtTheReadsLimit) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  X11ClipboardReader reader;
  s.hostileHolds({"list", "500"});
  ASSERT_TRUE(offers(reader, "text/uri-list"));
  auto list = startBytes(reader, "text/uri-list", 16 * 1024 * 1024);
  ASSERT_TRUE(list->came(3000ms));
  EXPECT_EQ(*list->answer, ClipboardReader::Bytes(Failure::tooLarge));
  // One within the limit is read whole.
  s.hostileHolds({"list", "2"});
  ASSERT_TRUE(x11test::processEventsUntil(
      [&] {
        auto read = bytesOf(reader, "text/uri-list");
        return std::holds_alternative<QByteArray>(read) && std::get<QByteArray>(read).size() == 2 * 1024 * 1024;
      },
      10000ms));
}

// The server gone: the reader says so.
TEST(X11ClipboardReader, AServerThatWentAwayIsUnreachable) {
  Session s;
  ASSERT_TRUE(s.server.ok()) << "no Xvfb";
  X11ClipboardReader reader;
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(Failure::empty));
  s.server.stop();
  EXPECT_EQ(typesOf(reader), ClipboardReader::Types(Failure::unreachable));
}

}  // namespace
}  // namespace pictrove
