#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Fake/FakeSingleInstance.h"
#include "Platform/Linux/SingleInstance/LockFileSingleInstance.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using Claim = SingleInstance::Claim;

TEST(LockFileSingleInstance, WithoutABusTheLockHolderIsTheOnlyInstance) {
  TemporaryFolder folder;
  const auto path = folder.path() / "Pictrove.lock";
  FakeSingleInstance noBus, noBus2, noBus3;
  noBus.answer = noBus2.answer = noBus3.answer = Claim::unavailable;
  LockFileSingleInstance first(path, noBus), second(path, noBus2), third(path, noBus3);
  EXPECT_EQ(first.claim({}), Claim::first);
  EXPECT_EQ(second.claim({}), Claim::handedOver);
  // Given up for a relaunch: the next launch runs.
  first.release();
  EXPECT_EQ(third.claim({}), Claim::first);
}

TEST(LockFileSingleInstance, TheBusCarriesReopenAndNeverOutvotesTheLock) {
  TemporaryFolder folder;
  const auto path = folder.path() / "Pictrove.lock";
  FakeSingleInstance bus;
  LockFileSingleInstance first(path, bus);
  int reopened = 0;
  EXPECT_EQ(first.claim([&] { ++reopened; }), Claim::first);
  bus.launchAgain();
  EXPECT_EQ(reopened, 1);

  // A launch whose bus name is free (the holder started without a bus)
  // still defers, and lets the name go again.
  FakeSingleInstance freeName;
  LockFileSingleInstance second(path, freeName);
  EXPECT_EQ(second.claim([] {}), Claim::handedOver);
  EXPECT_FALSE(freeName.onReopen);

  // An instance that holds the bus name but locks elsewhere wins too, and
  // the lock is given back.
  TemporaryFolder otherFolder;
  FakeSingleInstance taken;
  taken.answer = Claim::handedOver;
  LockFileSingleInstance elsewhere(otherFolder.path() / "Pictrove.lock", taken);
  EXPECT_EQ(elsewhere.claim({}), Claim::handedOver);
  FakeSingleInstance noBus;
  noBus.answer = Claim::unavailable;
  EXPECT_EQ(LockFileSingleInstance(otherFolder.path() / "Pictrove.lock", noBus).claim({}), Claim::first);

  // No folder to lock in: the bus alone decides.
  FakeSingleInstance onlyBus;
  EXPECT_EQ(LockFileSingleInstance({}, onlyBus).claim({}), Claim::first);
}

TEST(LockFileSingleInstance, TheLockEndsWithItsProcessHoweverItEnds) {
  TemporaryFolder folder;
  const auto path = folder.path() / "Pictrove.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FakeSingleInstance noBus;
    noBus.answer = Claim::unavailable;
    LockFileSingleInstance holder(path, noBus);
    char answer = holder.claim({}) == Claim::first ? 'y' : 'n';
    (void)::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');

  FakeSingleInstance noBus;
  noBus.answer = Claim::unavailable;
  EXPECT_EQ(LockFileSingleInstance(path, noBus).claim({}), Claim::handedOver);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The file stays behind; its lock doesn't.
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(LockFileSingleInstance(path, noBus).claim({}), Claim::first);
}

}  // namespace
}  // namespace pictrove
