#pragma once
// One before-and-after pair being shown: the two captures, how they are put
// together, the preview, and the file written since the last change.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QString>

#include "Core/Pairs/PairArrangement.h"

namespace pictrove {

class PairService;

class PairSession final {
 public:
  // Nothing when either image doesn't load.
  static std::unique_ptr<PairSession> make(std::filesystem::path before, std::filesystem::path after,
                                           PairService& pairs);

  const std::filesystem::path& before() const { return before_; }
  const std::filesystem::path& after() const { return after_; }
  PairArrangement arrangement() const { return arrangement_; }
  bool gif() const { return gif_; }
  const std::optional<QImage>& preview() const { return preview_; }
  const std::optional<std::filesystem::path>& saved() const { return saved_; }
  const std::optional<QString>& status() const { return status_; }

  void setArrangement(PairArrangement arrangement);
  void setGIF(bool gif);
  void refresh();
  void swap();
  // Writes the pair once between changes; nothing when that failed (said in
  // the status).
  std::optional<std::filesystem::path> save();
  void copyForPullRequest();
  void copyMarkdown();
  void reveal();

  // Told after every change of what the window shows.
  std::function<void()> onChange;

 private:
  PairSession(std::filesystem::path before, std::filesystem::path after, QImage beforeImage, QImage afterImage,
              PairService& pairs);
  void changed();

  std::filesystem::path before_;
  std::filesystem::path after_;
  QImage beforeImage_;
  QImage afterImage_;
  PairArrangement arrangement_ = PairArrangement::automatic;
  bool gif_ = false;
  std::optional<QImage> preview_;
  std::optional<std::filesystem::path> saved_;
  std::optional<QString> status_;
  PairService& pairs_;
};

}  // namespace pictrove
