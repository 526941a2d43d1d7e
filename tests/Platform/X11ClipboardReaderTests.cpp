// Other programs' copies read off the GUI thread, on an Xvfb of the test's
// own: xclip, which hands anything over a megabyte in INCR pieces, and
// xclip stopped, as a program that hangs. Labelled x11.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <vector>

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
    s.xclipHolds(c.bytes, "image/png");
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
