// Lanes, the pool, the owner's lifetime and the stop at quit, with a real
// event loop on this test's GUI thread.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "Background/Background.h"
#include "Background/StallWatch.h"
#include "tests/Support/GuiTicks.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::chrono::nanoseconds threadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Work that waits up to `length` for its stop, in small steps.
bool sleepUnlessStopped(const Background::Token& token, std::chrono::milliseconds length) {
  auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end) {
    if (token.stopRequested()) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(Background, ALaneRunsItsJobsOneAtATimeInOrderAndAnswersInOrderOnTheGuiThread) {
  QObject owner;
  std::vector<int> ran, answered;
  std::mutex mutex;
  std::set<QThread*> workers;
  std::atomic<int> running = 0, mostAtOnce = 0;
  const QThread* gui = QThread::currentThread();
  bool answeredOffGui = false;
  for (int i = 0; i < 40; ++i)
    Background::run(
        Background::lane("test order"), &owner,
        [&, i] {
          mostAtOnce = std::max(mostAtOnce.load(), ++running);
          std::this_thread::sleep_for(1ms);
          {
            std::lock_guard lock(mutex);
            ran.push_back(i);
            workers.insert(QThread::currentThread());
          }
          --running;
          return i;
        },
        [&](int i) {
          answeredOffGui = answeredOffGui || QThread::currentThread() != gui;
          answered.push_back(i);
        });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 40; }, 10000));
  std::vector<int> expected;
  for (int i = 0; i < 40; ++i) expected.push_back(i);
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(answered, expected);
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_FALSE(answeredOffGui);
  EXPECT_FALSE(workers.count(const_cast<QThread*>(gui)));
}

TEST(Background, ThePoolRunsJobsSideBySide) {
  // Each job waits for the other: only side by side do both end.
  QObject owner;
  auto meeting = std::make_shared<std::barrier<>>(2);
  int answers = 0;
  for (int i = 0; i < 2; ++i)
    Background::run(Background::pool(), &owner, [meeting] { meeting->arrive_and_wait(); }, [&] { ++answers; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answers == 2; }, 5000));
}

// How the owner's end or a cancel reaches the work and its answer.
TEST(Background, AnEndedOwnerOrACancelStopsTheWorkAndDropsTheAnswer) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<QObject>&, std::unique_ptr<Background::Owner>&, Background::Job&)> end;
    bool byObject;
  };
  const std::vector<Case> cases = {
      {"QObject deleted", [](auto& object, auto&, auto&) { object.reset(); }, true},
      {"Owner ended", [](auto&, auto& owner, auto&) { owner.reset(); }, false},
      {"Owner cancels all", [](auto&, auto& owner, auto&) { owner->cancelAll(); }, false},
      {"job cancelled (QObject)", [](auto&, auto&, auto& job) { job.cancel(); }, true},
      {"job cancelled (Owner)", [](auto&, auto&, auto& job) { job.cancel(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto object = std::make_unique<QObject>();
    auto owner = std::make_unique<Background::Owner>();
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool answered = false;
    auto work = [started, sawStop, ended](const Background::Token& token) {
      *started = true;
      *sawStop = !sleepUnlessStopped(token, 5s);
      *ended = true;
      return 1;
    };
    Background::Guard guard = c.byObject ? Background::Guard(object.get()) : Background::Guard(*owner);
    Background::Job job = Background::run(Background::pool(), guard, work, [&](int) { answered = true; });
    EXPECT_TRUE(job.pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->load(); }, 5000));
    c.end(object, owner, job);
    EXPECT_FALSE(job.pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 2000)) << "the work didn't see the stop";
    EXPECT_TRUE(*sawStop);
    QTest::qWait(50);
    EXPECT_FALSE(answered);
  }
}

// Unlike a cancel, a stop keeps the answer: the work says how it ended.
TEST(Background, AStoppedJobSeesTheStopAndStillAnswers) {
  QObject owner;
  auto started = std::make_shared<std::atomic<bool>>(false);
  std::optional<bool> finishedWhole;
  Background::Job job = Background::run(
      Background::pool(), &owner,
      [started](const Background::Token& token) {
        *started = true;
        return sleepUnlessStopped(token, 5s);
      },
      [&](bool whole) { finishedWhole = whole; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started->load(); }, 5000));
  EXPECT_FALSE(job.stopRequested());
  job.stop();
  EXPECT_TRUE(job.stopRequested());
  EXPECT_TRUE(job.pending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return finishedWhole.has_value(); }, 2000)) << "the stop dropped the answer";
  EXPECT_FALSE(*finishedWhole);
  EXPECT_FALSE(job.pending());

  // A job never given, or one that ran to its end, has no stop to report.
  EXPECT_FALSE(Background::Job().stopRequested());
  Background::Job().stop();
  std::optional<bool> second;
  Background::Job whole = Background::run(Background::pool(), &owner, [](const Background::Token& token) {
    return !token.stopRequested();
  }, [&](bool b) { second = b; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 5000));
  EXPECT_TRUE(*second);
  EXPECT_FALSE(whole.stopRequested());
}

TEST(Background, AfterCancelAllTheOwnerTakesNewWorkAsUsual) {
  Background::Owner owner;
  owner.cancelAll();
  int answer = 0;
  Background::run(Background::pool(), owner, [](const Background::Token& token) { return token.stopRequested() ? 1 : 2; },
                  [&](int a) { answer = a; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 5000));
  EXPECT_EQ(answer, 2);
}

TEST(Background, PostedProgressComesBeforeTheAnswerAndNotAfterTheOwnerEnds) {
  std::vector<std::string> seen;
  auto owner = std::make_unique<QObject>();
  Background::run(
      Background::lane("test progress"), owner.get(),
      [&seen](const Background::Token& token) {
        for (int i = 0; i < 3; ++i) token.post([&seen, i] { seen.push_back("step " + std::to_string(i)); });
        return std::string("answer");
      },
      [&](std::string answer) { seen.push_back(answer); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 4; }, 5000));
  EXPECT_EQ(seen, (std::vector<std::string>{"step 0", "step 1", "step 2", "answer"}));

  seen.clear();
  auto gate = std::make_shared<std::atomic<bool>>(false);
  Background::run(
      Background::lane("test progress"), owner.get(),
      [&seen, gate](const Background::Token& token) {
        while (!*gate) std::this_thread::sleep_for(1ms);
        token.post([&seen] { seen.push_back("late step"); });
      },
      [&] { seen.push_back("late answer"); });
  owner.reset();
  *gate = true;
  QTest::qWait(100);
  EXPECT_TRUE(seen.empty());
}

TEST(Background, TheGuiThreadKeepsTurningWhileSlowWorkRuns) {
  QObject owner;
  GuiTicks ticks;
  std::optional<bool> sawTicks;
  Background::run(Background::lane("test slow"), &owner, ticks.waiter(10), [&](bool saw) { sawTicks = saw; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return sawTicks.has_value(); }, 15000));
  EXPECT_TRUE(*sawTicks);
}

// At quit: a reading job gives up at once, a writing job finishes and
// leaves its file whole, and the GUI thread sleeps while it waits.
TEST(Background, StopAllEndsReadingWorkAndLetsWritingWorkFinishWhole) {
  TemporaryFolder folder;
  const fs::path file = folder.path() / "Written.txt";
  std::atomic<bool> readStarted = false, readGaveUp = false, writeStarted = false;
  Background::run(Background::pool(), [&](const Background::Token& token) {
    readStarted = true;
    readGaveUp = !sleepUnlessStopped(token, 2s);
  });
  Background::run(Background::lane("test write"), [&] {
    writeStarted = true;
    // Two seconds of writing, moved into place when whole.
    const fs::path part = file.string() + ".part";
    {
      std::ofstream out(part);
      for (int i = 0; i < 20; ++i) {
        out << std::string(1000, 'x') << '\n';
        std::this_thread::sleep_for(100ms);
      }
    }
    fs::rename(part, file);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return readStarted && writeStarted; }, 5000));

  const auto cpuBefore = threadCpuTime();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(Background::stopAll(4s));
  const auto waited = std::chrono::steady_clock::now() - before;
  const auto cpu = threadCpuTime() - cpuBefore;

  EXPECT_TRUE(readGaveUp);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 20u * 1001u);
  EXPECT_FALSE(fs::exists(file.string() + ".part"));
  // The wait sleeps: a spinning wait would burn about what it waited.
  EXPECT_LT(cpu * 10, waited) << "the GUI thread used " << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()
                              << " ms of CPU in " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
                              << " ms of waiting";
}

TEST(Background, StopAllGivesUpAtItsBoundAndLaterWorkRunsAsUsual) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  Background::run(Background::lane("test stuck"), [release] {
    while (!*release) std::this_thread::sleep_for(5ms);  // a call that sees no stop
  });
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(Background::stopAll(300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  *release = true;

  QObject owner;
  bool stopped = true;
  Background::run(Background::pool(), &owner, [](const Background::Token& token) { return token.stopRequested(); },
                  [&](bool s) { stopped = s; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stopped; }, 5000));
}

// Work on a thread of its own needs no event loop, sees the stop at quit,
// and is waited for up to the bound like the lanes, also when it goes on.
TEST(Background, WorkOnItsOwnThreadSeesTheQuitAndIsWaitedForUpToTheBound) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto sawQuit = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(Background::runOnItsOwn("test own", [release, sawQuit](std::stop_token quit) {
    while (!*release) {
      if (quit.stop_requested()) *sawQuit = true;
      std::this_thread::sleep_for(5ms);
    }
  }));
  EXPECT_FALSE(Background::stopAll(300ms));
  EXPECT_TRUE(*sawQuit);
  *release = true;
  EXPECT_TRUE(Background::stopAll(5s));
}

TEST(StallWatch, NotesOnlyTheTimesTheEventLoopStoodStillPastItsLimit) {
  TemporaryFolder folder;
  const fs::path log = folder.path() / "stalls.log";
  Background::StallWatch watch(log);
  QTest::qWait(300);  // turning: nothing to note
  EXPECT_FALSE(fs::exists(log));
  // The GUI thread blocked by one object's event among quick ones: the
  // note names it.
  QObject quick, slow;
  slow.setObjectName("slow job");
  for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(&quick, [] {}, Qt::QueuedConnection);
  QMetaObject::invokeMethod(&slow, [] { std::this_thread::sleep_for(450ms); }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(&quick, [] {}, Qt::QueuedConnection);
  // Noted at the watch's next tick, once the loop turns again after the job:
  // a wait that ran out during the job may end before that turn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(log) && fs::file_size(log) > 0; }, 10000));
  QTest::qWait(50);
  std::ifstream in(log);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  int ms = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "stall %d ms at", &ms), 1) << line;
  EXPECT_GE(ms, 450);
  EXPECT_LT(ms, 2000);
  EXPECT_NE(line.find(" in QObject \"slow job\" MetaCall ("), std::string::npos) << line;
  EXPECT_FALSE(std::getline(in, line)) << "one stall, noted once";
}

// Every answer comes through one object: a note of an answer that stood
// the loop still names the answer's own work too.
TEST(StallWatch, NamesTheAnswerThatStoodTheLoopStill) {
  TemporaryFolder folder;
  const fs::path log = folder.path() / "stalls.log";
  Background::StallWatch watch(log);
  QTest::qWait(100);
  QObject owner;
  struct SlowToShow {
    void operator()(int) const { std::this_thread::sleep_for(300ms); }
  };
  Background::run(Background::pool(), &owner, [] { return 1; }, SlowToShow{});
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(log) && fs::file_size(log) > 0; }, 10000));
  QTest::qWait(50);
  std::ifstream in(log);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("Background answers"), std::string::npos) << line;
  EXPECT_NE(line.find("the longest answer "), std::string::npos) << line;
  EXPECT_NE(line.find("::SlowToShow ("), std::string::npos) << line;
}

}  // namespace
}  // namespace pictrove
