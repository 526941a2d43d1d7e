/*
 * Checks how SyncLanes::run() spreads numbered items over several server connections. A fake
 * server counts the reads under way at once, and the connections it hands out share that count, so
 * the highest value is the number of lanes that really overlapped. The work items run on several
 * threads and note their index in a set under a lock. One test compares the overlap and the items
 * done with what is expected, and the other makes an item fail and checks that no earlier item was
 * missed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "App/Sync/SyncLanes.h"

namespace pictrove {
namespace {

// Counts how many reads are under way at once; its connections share the
// count when `connects` is set.
class CountingServer final : public SyncServer {
 public:
  struct Shared {
    std::atomic<int> now{0}, most{0};
    // Reads hold until this many were under way at once (or a while has
    // passed), so a loaded machine's late lanes still overlap.
    int gather = 0;
  };
  explicit CountingServer(bool connects, std::shared_ptr<Shared> shared = std::make_shared<Shared>())
      : shared(std::move(shared)), connects_(connects) {}
  std::shared_ptr<Shared> shared;

  std::optional<SyncServerError> read(const std::string&, std::size_t, std::string&, std::string&) override {
    int now = ++shared->now;
    // Raises the maximum without a lock. A failed exchange loads the current value into `most`, so
    // the loop ends once this thread has stored its count or another has stored one at least as
    // high.
    int most = shared->most.load();
    while (now > most && !shared->most.compare_exchange_weak(most, now)) {
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shared->most.load() < shared->gather && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Counted down only after the waits, so reads that overlap in time are seen together.
    --shared->now;
    return std::nullopt;
  }
  // A null result means that no further connection can be had, and the caller's own server is then
  // the only lane.
  std::unique_ptr<SyncServer> connection() const override {
    if (!connects_) return nullptr;
    return std::make_unique<CountingServer>(true, shared);
  }
  std::optional<SyncServerError> makeFolder(const std::string&) override { return std::nullopt; }
  std::optional<SyncServerError> list(const std::string&, std::map<std::string, std::string>&) override {
    return std::nullopt;
  }
  std::optional<DownloadFailure> download(const std::string&, std::int64_t, const std::filesystem::path&) override {
    return std::nullopt;
  }
  std::optional<SyncServerError> write(const std::string&, std::string_view, const WriteCondition&,
                                       std::string&) override {
    return std::nullopt;
  }
  std::optional<SyncServerError> upload(const std::string&, const std::filesystem::path&) override {
    return std::nullopt;
  }
  std::optional<SyncServerError> remove(const std::string&) override { return std::nullopt; }

 private:
  bool connects_;
};

struct Done {
  std::mutex lock;
  std::multiset<std::size_t> items;
};

TEST(SyncLanes, AFewRequestsAreInFlightAndEachItemIsDoneOnce) {
  struct Case {
    bool connects;
    std::size_t count;
    int most;
  };
  // The last number is both the expected overlap and the one to gather: 24 items use four lanes, 2
  // items need just two, a server without connections gets one, and no items means no read at all.
  for (const Case& c : {Case{true, 24, 4}, Case{true, 2, 2}, Case{false, 24, 1}, Case{true, 0, 0}}) {
    CountingServer server(c.connects);
    server.shared->gather = c.most;
    Done done;
    SyncLanes::run(server, c.count, [&](SyncServer& lane, std::size_t i) {
      std::string body, tag;
      lane.read("x", 1, body, tag);
      std::lock_guard hold(done.lock);
      done.items.insert(i);
      return true;
    });
    EXPECT_EQ(server.shared->most.load(), c.most) << c.count;
    ASSERT_EQ(done.items.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(done.items.count(i), 1u) << i;
  }
}

TEST(SyncLanes, AStopLeavesNoGapBeforeTheLastItemTaken) {
  CountingServer server(true);
  Done done;
  // `gather` stays 0 here, so a read takes about 10 ms and item 10 fails while others are still
  // under way. Returning false is what asks for the stop.
  SyncLanes::run(server, 100, [&](SyncServer& lane, std::size_t i) {
    std::string body, tag;
    // The failing item answers at once; the others take a while.
    if (i != 10) lane.read("x", 1, body, tag);
    std::lock_guard hold(done.lock);
    done.items.insert(i);
    return i != 10;
  });
  ASSERT_FALSE(done.items.empty());
  std::size_t last = *done.items.rbegin();
  // Only the lanes' items already under way finish after the failure.
  EXPECT_LT(last, 50u);
  // Items are taken in order, so each index up to the highest one done must be there exactly once,
  // even those that finished after the failure.
  for (std::size_t i = 0; i <= last; ++i) EXPECT_EQ(done.items.count(i), 1u) << i;
}

}  // namespace
}  // namespace pictrove
