#pragma once
// The one entry point for compressing a video: plans, checks the free space,
// encodes, measures, and encodes once more, smaller, when a size target was
// overshot; when that still misses, a last two-pass encode spends the
// target's whole budget. Keeps nothing between calls.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <variant>

#include "CompressionEngine/Core/CompressionSettings.h"
#include "CompressionEngine/Core/TrimRange.h"
#include "CompressionEngine/Media/CompressionProgress.h"
#include "CompressionEngine/Media/CompressionResult.h"
#include "CompressionEngine/Media/EngineFailure.h"
#include "CompressionEngine/Media/InspectedVideo.h"
#include "CompressionEngine/Media/Transcoder.h"

namespace pictrove::engine::VideoCompressor {

// Writes `folder`/`fileName` (created with missing parents). A failed or
// cancelled encode leaves what was there before; a failed later encode
// returns the earlier output. `progress` is called on the encoding thread.
Outcome<CompressionResult> compress(const InspectedVideo& video, const CompressionSettings& settings,
                                    const std::optional<TrimRange>& trim, const std::filesystem::path& folder,
                                    const std::string& fileName,
                                    const std::function<void(CompressionProgress)>& progress,
                                    std::stop_token stop = {});

// One encode of a plan into the job's destination; a new Transcoder each
// time unless a test stands in.
using Encoder = std::function<Outcome<std::monostate>(const Transcoder::Job&)>;
Outcome<CompressionResult> compress(const Encoder& encoder, const InspectedVideo& video,
                                    const CompressionSettings& settings, const std::optional<TrimRange>& trim,
                                    const std::filesystem::path& folder, const std::string& fileName,
                                    const std::function<void(CompressionProgress)>& progress, std::stop_token stop);

std::variant<std::int64_t, std::error_code> fileSize(const std::filesystem::path& file);

// notEnoughSpace when the folder's volume has less free than the plan's
// estimate and half again plus 50 MB; no check when it can't be read.
std::optional<MediaError> ensureSpace(const std::filesystem::path& folder, const CompressionPlan& plan);
// The same rule over a known number of free bytes.
std::optional<MediaError> ensureSpace(std::int64_t availableBytes, const CompressionPlan& plan);

// A name that stays inside the folder: not empty, ".", ".." or holding "/".
bool isPlainFileName(const std::string& name);

}  // namespace pictrove::engine::VideoCompressor
