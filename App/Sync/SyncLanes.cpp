/*
 * Lanes pull indexes from one shared counter until the items run out or one failure raises the
 * shared stop flag.
 */
#include "App/Sync/SyncLanes.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace pictrove::SyncLanes {

void run(SyncServer& server, std::size_t count, const std::function<bool(SyncServer&, std::size_t)>& work) {
  std::vector<std::unique_ptr<SyncServer>> more;
  // Starts at 1 because the caller's connection is a lane too: a count of 3 opens two more.
  for (std::size_t lane = 1; lane < std::min(most, count); ++lane) {
    auto connection = server.connection();
    if (!connection) break;
    more.push_back(std::move(connection));
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  auto lane = [&](SyncServer& connection) {
    while (!stopped.load()) {
      std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      // Items other lanes have already taken still finish.
      if (!work(connection, i)) stopped.store(true);
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(more.size());
  for (auto& connection : more) threads.emplace_back(lane, std::ref(*connection));
  lane(server);
  // The threads use this frame's locals, so they must end before it returns.
  for (auto& thread : threads) thread.join();
}

}  // namespace pictrove::SyncLanes
