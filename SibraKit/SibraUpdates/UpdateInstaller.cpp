/*
 * Carries one update from the feed to the exchanged folders. `check` yields the feed that
 * `prepare` takes, and `prepare` yields the StagedUpdate that the swapping and deleting steps then
 * change in place. Its `staging` path tells what is left on disk to delete, and `swapped` tells
 * which of the two folders holds the old bundle. Feed and archive go through the same `fetch_`,
 * whose cancel flag the unpacking watches too.
 */
#include "SibraKit/SibraUpdates/UpdateInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AgentShared/AgentBundle.h"
#include "Core/Base/PrivateDirectory.h"
#include "SibraKit/SibraUpdates/ArchiveSignature.h"
#include "SibraKit/SibraUpdates/BundleSwap.h"
#include "SibraKit/SibraUpdates/BundleUnpacker.h"

namespace pictrove {

namespace {

// Maps the outcomes that mean the same for both fetches. The others become `unreachable`, which is
// feedUnreachable for the feed and downloadFailed for the archive.
UpdateProblem fetchProblem(HttpsFetch::Outcome outcome, UpdateProblem unreachable) {
  switch (outcome) {
    case HttpsFetch::Outcome::insecure: return UpdateProblem::feedNotSecure;
    case HttpsFetch::Outcome::cut: return UpdateProblem::downloadCut;
    case HttpsFetch::Outcome::shorter: return UpdateProblem::lengthMismatch;
    case HttpsFetch::Outcome::tooLarge: return UpdateProblem::tooLarge;
    case HttpsFetch::Outcome::writeFailed: return UpdateProblem::noSpace;
    default: return unreachable;
  }
}

}  // namespace

std::variant<UpdateFeed, UpToDate, UpdateProblem> UpdateInstaller::check() {
  auto current = host_.version();
  if (host_.feed.empty() || !host_.publicKey() || !current) return UpdateProblem::notSetUp;
  if (!isSecureAddress(host_.feed)) return UpdateProblem::feedNotSecure;
  std::string text;
  auto outcome = fetch_.fetch(host_.feed, feedLimits, [&](std::string_view piece) {
    text.append(piece);
    return true;
  });
  // The sentence for tooLarge speaks of an announced size, which only a feed that was read can
  // give, so an oversized feed counts as malformed.
  if (outcome == HttpsFetch::Outcome::tooLarge) return UpdateProblem::feedMalformed;
  if (outcome != HttpsFetch::Outcome::done) return fetchProblem(outcome, UpdateProblem::feedUnreachable);
  auto parsed = UpdateFeed::parse(text);
  if (auto* problem = std::get_if<UpdateProblem>(&parsed)) return *problem;
  UpdateFeed& feed = std::get<UpdateFeed>(parsed);
  auto order = feed.bundleVersion() <=> *current;
  if (order == 0) return UpToDate{};
  if (order < 0) return UpdateProblem::downgrade;
  // `feed` is a reference into `parsed`, so a plain return would copy it.
  return std::move(feed);
}

std::optional<UpdateProblem> UpdateInstaller::download(const UpdateFeed& feed, const std::filesystem::path& file) {
  // O_EXCL fails if the name is taken, even by a dangling link, so `prepare` removes a leftover
  // archive first.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return UpdateProblem::noSpace;
  bool written = true;
  auto outcome = fetch_.fetch(
      feed.archive, archiveLimits,
      [&](std::string_view piece) {
        // A write may take only part of the piece: if 600 of 1000 bytes go out, the loop comes
        // back with the other 400.
        while (!piece.empty()) {
          ssize_t n = ::write(fd, piece.data(), piece.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return written = false;
          piece.remove_prefix(std::size_t(n));
        }
        return true;
      },
      feed.length);
  // Closing comes before the outcome is judged, so the descriptor is released on every return
  // below. A late write error can surface only here, hence the check.
  if (::close(fd) != 0) written = false;
  if (outcome != HttpsFetch::Outcome::done) return fetchProblem(outcome, UpdateProblem::downloadFailed);
  if (!written) return UpdateProblem::noSpace;
  return std::nullopt;
}

std::variant<StagedUpdate, UpdateProblem> UpdateInstaller::prepare(const UpdateFeed& feed) {
  auto key = host_.publicKey();
  auto current = host_.version();
  if (!key || !current) return UpdateProblem::notSetUp;
  if (!BundleSwap::canReplace(host_.bundle)) return UpdateProblem::cannotReplace;
  if (PrivateDirectory::ensure(downloads_)) return UpdateProblem::noSpace;

  const std::filesystem::path archive = downloads_ / ("Pictrove " + feed.version + " (" + feed.build + ").tar.xz");
  std::error_code ignored;
  std::filesystem::remove(archive, ignored);
  auto problem = download(feed, archive);
  // From here on each step runs only while `problem` is empty, so the first failure is the one
  // reported and the clean-up below is still reached.
  if (!problem) problem = ArchiveSignature::check(archive, feed.length, feed.signatureBytes(), *key);

  // The empty staging path makes `discard` do nothing if the folder was never made.
  StagedUpdate staged{host_.bundle, {}, false};
  if (!problem) {
    std::error_code error;
    staged.staging = BundleSwap::makeStagingFolder(host_.bundle, error);
    if (error) problem = UpdateProblem::noSpace;
  }
  if (!problem && fetch_.cancelled.load()) problem = UpdateProblem::cancelled;
  if (!problem) problem = BundleUnpacker::unpack(archive, staged.staging, fetch_.cancelled);
  std::filesystem::remove(archive, ignored);
  if (!problem) {
    auto unpacked = UpdateHost::read(staged.staging);
    std::optional<BundleVersion> version = unpacked ? unpacked->version() : std::nullopt;
    // A good signature doesn't say which bundle was signed, so identity and version are checked
    // here. The version must equal the feed's and be newer than the installed one, whether or not
    // `check` ran before.
    if (!unpacked || unpacked->identifier != AgentBundle::identifier || !version ||
        !std::filesystem::is_regular_file(staged.staging / AgentBundle::applicationName, ignored))
      problem = UpdateProblem::notOurBundle;
    else if (*version != feed.bundleVersion() || *version <= *current)
      problem = UpdateProblem::versionMismatch;
  }
  if (problem) {
    discard(staged);
    return *problem;
  }
  return staged;
}

// The mode is copied before the exchange, so the new bundle is never in place with the private
// one. 07777 keeps the permission bits and drops the file type.
std::optional<UpdateProblem> UpdateInstaller::swapIn(StagedUpdate& staged) {
  struct stat status {};
  // The staging folder was private while it filled; the bundle keeps the
  // installed one's mode.
  if (::stat(staged.bundle.c_str(), &status) != 0 || ::chmod(staged.staging.c_str(), status.st_mode & 07777) != 0 ||
      BundleSwap::exchange(staged.staging, staged.bundle)) {
    discard(staged);
    return UpdateProblem::swapFailed;
  }
  staged.swapped = true;
  return std::nullopt;
}

// Exchanging the same folders again undoes `swapIn`, and only then may `discard` delete staging.
// If the exchange fails, nothing is deleted, because staging still holds the old bundle.
std::optional<UpdateProblem> UpdateInstaller::swapBack(StagedUpdate& staged) {
  if (staged.swapped) {
    if (BundleSwap::exchange(staged.staging, staged.bundle)) return UpdateProblem::swapFailed;
    staged.swapped = false;
  }
  discard(staged);
  return std::nullopt;
}

void UpdateInstaller::finish(StagedUpdate& staged) {
  // Before a swap, staging holds the new bundle, not the old one.
  if (!staged.swapped) return;
  discard(staged);
}

void UpdateInstaller::discard(StagedUpdate& staged) {
  if (staged.staging.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(staged.staging, ignored);
  // Clearing the path makes a second call harmless.
  staged.staging.clear();
}

}  // namespace pictrove
