#pragma once
// One image beautified live with a style the person edits: the preview on
// the left, the style's controls and Copy and Save on the right.
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

#include "Core/Base/Uuid.h"
#include "Core/Beautify/BeautifyStyle.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QVBoxLayout;

namespace pictrove {

class BeautifyService;

class BeautifyPanel final : public QWidget {
 public:
  BeautifyPanel(QImage image, double scale, std::string baseName, BeautifyService& beautify, QWidget* parent = nullptr);

  const BeautifyStyle& style() const { return style_; }
  void setStyle(const BeautifyStyle& style);
  std::optional<Uuid> presetID() const { return presetID_; }
  const QString& note() const { return note_; }
  QString sizeText() const;
  // The output of the current style, rendered now.
  std::optional<std::pair<QImage, double>> finished();

  void copy();
  void save();
  void savePreset(const QString& name);

 private:
  void buildControls(QVBoxLayout* column);
  void styleChanged();
  void render();
  void syncControls();
  void setNote(const QString& note);
  void fillPresets();
  void applyCustomSize();

  QImage image_;
  double scale_;
  std::string baseName_;
  BeautifyService& beautify_;
  BeautifyStyle style_;
  std::optional<Uuid> presetID_;
  std::optional<QImage> preview_;
  std::optional<QImage> wallpaper_;
  QString note_;
  int customWidth_ = 1600;
  int customHeight_ = 900;
  // Each render knows whether a newer style has come since it started.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
  bool syncing_ = false;

  QLabel* previewLabel_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QComboBox* presetPicker_ = nullptr;
  QComboBox* backgroundPicker_ = nullptr;
  QWidget* backgroundDetail_ = nullptr;
  QSlider* padding_ = nullptr;
  QSlider* corners_ = nullptr;
  QSlider* shadow_ = nullptr;
  QComboBox* sizePicker_ = nullptr;
  QWidget* customRow_ = nullptr;
  QSpinBox* widthField_ = nullptr;
  QSpinBox* heightField_ = nullptr;
  QLineEdit* presetName_ = nullptr;
  QPushButton* savePresetButton_ = nullptr;
  QTimer* debounce_ = nullptr;
};

}  // namespace pictrove
