#pragma once
#include <cstddef>
#include <functional>

namespace pictrove::Parallel {

// Runs body(0) … body(count − 1) on up to threadCount() threads and returns
// when all have finished. When a body throws, no further index is started,
// every thread is joined, and the first exception is thrown again here. A
// thread that can't be started leaves its share to the others.
void forEach(std::size_t count, const std::function<void(std::size_t)>& body);

// The number of processors this process may use, at least 1.
std::size_t threadCount();

}  // namespace pictrove::Parallel
