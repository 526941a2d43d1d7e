/*
 * Turns an inspected video into a finished file with up to three encodes, each aimed at the same
 * destination. The public compress wraps a new Transcoder in an Encoder and hands over to the
 * second overload, which checks the name, creates the folder, plans for the trimmed source and
 * checks free space before the first encode. The size measured on disk after an encode decides
 * whether a corrected plan, and then a rated two-pass plan, follows. The local lambdas share one
 * result, which describes the last output that was encoded and measured.
 */
#include "CompressionEngine/Media/VideoCompressor.h"

#include <sys/statvfs.h>

#include "CompressionEngine/Core/CompressionPlanner.h"
#include "CompressionEngine/Media/ContainerBytes.h"
#include "CompressionEngine/Media/FileSize.h"
#include "Core/Base/PrivateDirectory.h"

namespace pictrove::engine::VideoCompressor {

std::variant<std::int64_t, std::error_code> fileSize(const std::filesystem::path& file) { return FileSize::of(file); }

// A NUL inside the name is refused as well, since a C path call would stop reading there and act
// on a shorter name.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::optional<MediaError> ensureSpace(std::int64_t available, const CompressionPlan& plan) {
  // With an estimate of 100,000,000 bytes, 200,000,000 are needed; if 180,000,000 are available,
  // the error carries the missing 20,000,000. Exactly enough passes.
  std::int64_t needed = plan.estimatedBytes + plan.estimatedBytes / 2 + 50000000;
  if (available < needed) return MediaError::notEnoughSpace(needed - available);
  return std::nullopt;
}

std::optional<MediaError> ensureSpace(const std::filesystem::path& folder, const CompressionPlan& plan) {
  struct statvfs volume {};
  // A zero fragment size would make the product below 0 and refuse every plan, so it counts as
  // unreadable.
  if (::statvfs(folder.c_str(), &volume) != 0 || volume.f_frsize == 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes open to unprivileged users; both are widened first so
  // the product is taken in 64 bits.
  return ensureSpace(std::int64_t(volume.f_bavail) * std::int64_t(volume.f_frsize), plan);
}

Outcome<CompressionResult> compress(const InspectedVideo& video, const CompressionSettings& settings,
                                    const std::optional<TrimRange>& trim, const std::filesystem::path& folder,
                                    const std::string& fileName,
                                    const std::function<void(CompressionProgress)>& progress, std::stop_token stop) {
  Encoder transcode = [](const Transcoder::Job& job) { return Transcoder().run(job); };
  return compress(transcode, video, settings, trim, folder, fileName, progress, std::move(stop));
}

Outcome<CompressionResult> compress(const Encoder& encoder, const InspectedVideo& video,
                                    const CompressionSettings& settings, const std::optional<TrimRange>& trim,
                                    const std::filesystem::path& folder, const std::string& fileName,
                                    const std::function<void(CompressionProgress)>& progress, std::stop_token stop) {
  // Checked before anything is written: the name is joined to the folder.
  if (!isPlainFileName(fileName)) return EngineFailure(MediaError::encodingFailed("the file name can't be used."));
  std::error_code error;
  // Has to come before ensureSpace: statvfs fails on a folder that doesn't exist, and the space
  // check would then be skipped.
  error = PrivateDirectory::makeMissing(folder);
  if (error) return EngineFailure(error);

  std::optional<TrimRange> effective;
  // A trim that covers the whole video is dropped, so the job runs untrimmed. The plan and every
  // job use this same range, which keeps the planned size matched to the time that is encoded.
  if (trim && !trim->coversWhole(video.info.duration)) effective = trim->clamped(video.info.duration);
  VideoSourceInfo source = video.info.trimmed(effective);
  CompressionPlan plan = CompressionPlanner::plan(source, settings);
  if (auto shortage = ensureSpace(folder, plan)) return EngineFailure(*shortage);

  CompressionResult result;
  result.url = folder / fileName;
  result.plan = plan;
  result.attempts = 1;

  auto encode = [&](const CompressionPlan& current, CompressionProgress::Phase phase, bool twoPass) {
    Transcoder::Job job;
    job.source = video.url;
    job.destination = result.url;
    job.plan = current;
    job.color = video.color;
    job.keepLocation = settings.keepLocation;
    job.trim = effective;
    // Holds the caller's function by reference, so it is valid only while this compress call runs.
    // The test is needed because calling an empty std::function throws.
    job.progress = [&progress, phase](double fraction) {
      if (progress) progress({phase, fraction});
    };
    job.stop = stop;
    job.twoPass = twoPass;
    return encoder(job);
  };
  // Returns nothing on success and the failure otherwise; the size itself goes into the shared
  // result.
  auto measure = [&]() -> std::optional<EngineFailure> {
    auto measured = fileSize(result.url);
    if (auto* failure = std::get_if<std::error_code>(&measured)) return EngineFailure(*failure);
    result.bytes = std::get<std::int64_t>(measured);
    return std::nullopt;
  };
  // A later, smaller encode that fails leaves the earlier output whole: it is
  // handed back, over its limit, unless the person stopped the work.
  enum class Retried { done, failed };
  // attempts goes up before the encode, so a failed try is counted too. The plan is replaced only
  // after encoding and measuring succeed; a failed encode therefore leaves plan and bytes
  // describing the earlier output.
  auto retry = [&](const CompressionPlan& next, bool twoPass) -> std::variant<Retried, EngineFailure> {
    ++result.attempts;
    auto encoded = encode(next, CompressionProgress::Phase::retryingSmaller, twoPass);
    if (auto* failure = std::get_if<EngineFailure>(&encoded))
      return failure->isCancelled() ? std::variant<Retried, EngineFailure>(*failure) : Retried::failed;
    if (auto failure = measure()) return *failure;
    result.plan = next;
    return Retried::done;
  };

  if (auto first = encode(plan, CompressionProgress::Phase::encoding, false); std::holds_alternative<EngineFailure>(first))
    return std::get<EngineFailure>(first);
  if (auto failure = measure()) return *failure;

  // No corrected plan means no second encode. If that encode fails, the first output is returned
  // at once and the two-pass step is not tried.
  if (auto corrected = CompressionPlanner::correctedPlan(plan, source, settings, result.bytes)) {
    auto retried = retry(*corrected, false);
    if (auto* failure = std::get_if<EngineFailure>(&retried)) return *failure;
    if (std::get<Retried>(retried) == Retried::failed) return result;
  }
  // Still over: the whole budget, rate-controlled over two passes, before
  // answering that the size can't be reached.
  if (!result.metLimit().value_or(true))
    if (auto rated = CompressionPlanner::ratedPlan(result.plan, source, settings, result.bytes,
                                                   ContainerBytes::of(result.url))) {
      // Reached only when a limit exists and is missed, as an absent limit counts as met. A failed
      // encode needs no branch here, because result still describes the previous output.
      auto retried = retry(*rated, true);
      if (auto* failure = std::get_if<EngineFailure>(&retried)) return *failure;
    }
  return result;
}

}  // namespace pictrove::engine::VideoCompressor
