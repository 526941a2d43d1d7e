// Another Wayland program's selection as it comes through the pipe the
// compositor handed it: a read ends when the owner closes its end, and
// early when the owner trickles past the whole read's deadline, sends more
// than the read takes, or another program took the selection meanwhile.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>

#include "Platform/Wayland/SelectionTransfer.h"
#include "tests/Support/Lanes.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;
using Failure = ClipboardReader::Failure;

// An owner writing `piece` every `every` until it has written `total` bytes
// or is told to stop, then closing its end.
class Owner {
 public:
  Owner(int fd, std::size_t piece, std::chrono::milliseconds every, std::size_t total)
      : thread_([=, this] {
          std::string bytes(piece, 'p');
          for (std::size_t written = 0; written < total && !stop_; written += piece) {
            if (::write(fd, bytes.data(), std::min(piece, total - written)) < 0) break;
            std::this_thread::sleep_for(every);
          }
          ::close(fd);
        }) {}
  ~Owner() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(SelectionPipe, AReadEndsWithTheOwnerOrAtTheFirstOfItsBounds) {
  static int argc = 1;
  static char name[] = "PictrovePlatformTests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) static QCoreApplication application(argc, argv);
  // An owner left writes into a pipe nobody reads.
  ::signal(SIGPIPE, SIG_IGN);
  auto changed = std::make_shared<std::atomic<bool>>(false);
  struct Case {
    const char* name;
    std::size_t piece;
    std::chrono::milliseconds every;
    std::size_t total;
    qsizetype limit;
    bool replaced;  // another program takes the selection 300 ms in
    ClipboardReader::Bytes answer;
    std::chrono::milliseconds within;
  } cases[] = {
      {"whole", 4096, 1ms, 40960, ClipboardReader::largest, false, QByteArray(40960, 'p'), 2000ms},
      {"16 bytes every 100 ms, each in time", 16, 100ms, 1 << 20, ClipboardReader::largest, false, Failure::noAnswer,
       1500ms},
      {"more than the read takes", 4096, 1ms, 1 << 20, 10000, false, Failure::tooLarge, 1000ms},
      {"another program's selection meanwhile", 16, 100ms, 1 << 20, ClipboardReader::largest, true, Failure::changed,
       1000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changed->store(false);
    std::shared_ptr<SelectionPipe> pipe = SelectionPipe::make();
    ASSERT_TRUE(pipe);
    const int end = ::dup(pipe->writeEnd());
    pipe->closeWriteEnd();
    Owner owner(end, c.piece, c.every, c.total);
    std::thread taker;
    if (c.replaced)
      taker = std::thread([changed] {
        std::this_thread::sleep_for(300ms);
        changed->store(true);
      });
    SelectionPipe::Bounds bounds;
    bounds.limit = c.limit;
    bounds.whole = 1000ms;
    bounds.changed = changed;
    QObject guard;
    std::optional<ClipboardReader::Bytes> answer;
    const auto asked = std::chrono::steady_clock::now();
    receiveSelection(pipe, bounds, &guard, [&](ClipboardReader::Bytes b) { answer = std::move(b); });
    pipe.reset();
    serveEventsUntil([&] { return answer.has_value(); }, 5s);
    if (taker.joinable()) taker.join();
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_EQ(*answer, c.answer);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, c.within);
  }
}

}  // namespace
}  // namespace pictrove
