#pragma once
#include <cstddef>
#include <functional>

namespace pictrove::Parallel {

// Runs body(0) … body(count − 1) on up to threadCount() threads and
// returns when all have finished. Bodies must not throw.
void forEach(std::size_t count, const std::function<void(std::size_t)>& body);

// The number of processors this process may use, at least 1.
std::size_t threadCount();

}  // namespace pictrove::Parallel
