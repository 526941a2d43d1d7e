#pragma once
// The redacted copies of screenshots that leave the application: made once
// per version of a file (its path, size and modification time) on a worker
// thread, each in a folder of its own under "Pictrove Shared" and under the
// capture's own name. A screenshot that can't be opened fails as a copy that
// couldn't be made does: nothing unredacted is shared in its place. A failed
// copy is forgotten, so the next request tries again.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QObject>

#include "Imaging/SensitiveRegionFinder.h"

namespace pictrove {

struct ShareOutcome {
  enum class Kind { copy, original, failed };
  Kind kind = Kind::original;
  std::filesystem::path file;  // the copy, or the capture itself
  std::string problem;         // when failed
};

class ShareCopies {
 public:
  using Redactor = std::function<SensitiveRegionFinder::RedactedResult(const QImage& image, double scale)>;

  // `folder` is "Pictrove Shared" in the private temporary folder; empty
  // when that folder can't be made, which fails every copy.
  ShareCopies(std::filesystem::path folder, Redactor redactor);
  ~ShareCopies();

  // The outcome for the file as it is now; `done` runs on the main thread
  // (in `context`), at once when the outcome is known.
  void outcome(const std::filesystem::path& file, double scale, double quality, QObject* context,
               std::function<void(ShareOutcome)> done);
  // The same, waiting on this thread: for a drop that asks for the data.
  ShareOutcome wait(const std::filesystem::path& file, double scale, double quality);

  // Makes one copy; blocks.
  static ShareOutcome make(const std::filesystem::path& file, double scale, double quality,
                           const std::filesystem::path& folder, const Redactor& redactor);

  const std::filesystem::path& folder() const;
  // For the copies started from now on.
  void setRedactor(Redactor redactor);

 private:
  struct Job;
  struct Shared;
  std::shared_ptr<Job> job(const std::filesystem::path& file, double scale, double quality);

  // Outlives this object while a worker still runs.
  std::shared_ptr<Shared> shared_;
};

}  // namespace pictrove
