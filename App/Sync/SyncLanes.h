#pragma once
// A few requests in flight: work on a list of records spread over up to four
// connections to the same server, each taking the next record in order.
#include <cstddef>
#include <functional>

#include "Platform/SyncServer.h"

namespace pictrove::SyncLanes {

inline constexpr std::size_t most = 4;

// Runs `work(server, i)` for i in [0, count). Items are taken in order; when
// `work` returns false no lane takes another item, so every item before the
// last one taken has been done. The first lane runs on the calling thread.
void run(SyncServer& server, std::size_t count, const std::function<bool(SyncServer&, std::size_t)>& work);

}  // namespace pictrove::SyncLanes
