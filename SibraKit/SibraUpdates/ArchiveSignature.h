#pragma once
// The downloaded archive is trusted only when it is exactly as long as the
// feed said and its bytes carry a valid Ed25519 signature by our key.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "SibraKit/SibraUpdates/UpdateProblem.h"

namespace pictrove::ArchiveSignature {

// Nothing when the file at `archive` has `length` bytes signed by `publicKey`
// (32 bytes) with `signature` (64 bytes).
std::optional<UpdateProblem> check(const std::filesystem::path& archive, std::int64_t length,
                                   const std::string& signature, const std::string& publicKey);

}  // namespace pictrove::ArchiveSignature
