#pragma once
// The steps of one update of a bundle, each blocking, for a worker thread:
// ask the feed, download the archive into the private folder, check its
// length and signature before anything reads it, unpack it beside the
// bundle, check the bundle inside, and exchange the folders. A step that
// fails leaves the installed bundle as it was and removes what it made.
#include <filesystem>
#include <optional>
#include <variant>

#include "Core/Base/Environment.h"
#include "SibraKit/SibraUpdates/HttpsFetch.h"
#include "SibraKit/SibraUpdates/UpdateFeed.h"
#include "SibraKit/SibraUpdates/UpdateHost.h"
#include "SibraKit/SibraUpdates/UpdateProblem.h"

namespace pictrove {

struct UpToDate {};

// A new bundle unpacked beside the installed one. After `swapIn` the
// staging folder holds the old bundle until it is deleted or swapped back.
struct StagedUpdate {
  std::filesystem::path bundle;
  std::filesystem::path staging;
  bool swapped = false;
};

class UpdateInstaller {
 public:
  UpdateInstaller(UpdateHost host, std::filesystem::path downloads, Environment environment)
      : host_(std::move(host)), downloads_(std::move(downloads)), fetch_(std::move(environment)) {}

  // The feed's answer: a newer version, this version, or why not.
  std::variant<UpdateFeed, UpToDate, UpdateProblem> check();
  // Everything up to the exchange.
  std::variant<StagedUpdate, UpdateProblem> prepare(const UpdateFeed& feed);
  std::optional<UpdateProblem> swapIn(StagedUpdate& staged);
  // Puts the old bundle back and deletes the new one.
  std::optional<UpdateProblem> swapBack(StagedUpdate& staged);
  // After the new version took over: deletes the old bundle.
  static void finish(StagedUpdate& staged);
  // Deletes a prepared update that was not installed.
  static void discard(StagedUpdate& staged);

  HttpsFetch::Limits feedLimits{UpdateFeed::maximumFeedBytes};
  HttpsFetch::Limits archiveLimits{UpdateFeed::maximumArchiveBytes};
  // Stops a check or download in progress, from any thread.
  void cancel() { fetch_.cancelled = true; }

  const UpdateHost& host() const { return host_; }

 private:
  std::optional<UpdateProblem> download(const UpdateFeed& feed, const std::filesystem::path& file);

  UpdateHost host_;
  std::filesystem::path downloads_;
  HttpsFetch fetch_;
};

}  // namespace pictrove
