/*
 * Wraps XXH3's streaming and one-shot forms, which agree on the same bytes, and keeps the
 * library's state type out of the header.
 */
#include "Core/Base/ContentHash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace pictrove {

struct ContentHash::State {
  XXH3_state_t xxh;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) { XXH3_64bits_reset(&state_->xxh); }

// Defined here because unique_ptr needs the complete State to delete it.
ContentHash::~ContentHash() = default;

void ContentHash::add(std::string_view bytes) { XXH3_64bits_update(&state_->xxh, bytes.data(), bytes.size()); }

std::uint64_t ContentHash::value() const { return XXH3_64bits_digest(&state_->xxh); }

std::uint64_t ContentHash::of(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

}  // namespace pictrove
