#pragma once
// How small Compress to Size makes its copy: the sizes of the places a file
// is sent to, to pick from, and a size of one's own in megabytes, with the
// size chosen last offered first. It waits for the person; it holds nothing
// up meanwhile.
#include <cstdint>
#include <functional>
#include <optional>

#include <QDialog>

#include "Core/Settings/CaptureKind.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace pictrove {

class CompressSizeQuestion final : public QDialog {
  Q_OBJECT

 public:
  // `fileBytes`: the file's size now, when known.
  CompressSizeQuestion(const QString& fileName, std::optional<std::int64_t> fileBytes, CaptureKind kind,
                       std::int64_t offered);

  // The size chosen, in bytes.
  std::int64_t bytes() const;
  // The smallest size a copy of that kind can be asked for.
  static std::int64_t smallest(CaptureKind kind);

  QComboBox* places() const { return places_; }
  QDoubleSpinBox* size() const { return size_; }
  QPushButton* compressButton() const { return compress_; }

 private:
  void placeChosen(int index);
  void sizeChanged();

  QComboBox* places_ = nullptr;
  QDoubleSpinBox* size_ = nullptr;
  QPushButton* compress_ = nullptr;
};

}  // namespace pictrove
