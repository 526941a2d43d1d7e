#pragma once
#include <filesystem>
#include <functional>
#include <optional>

#include <QPoint>
#include <QWidget>

#include "App/Capture/CaptureItem.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Base/Uuid.h"

class QLabel;
class QToolButton;
class QMimeData;

namespace pictrove {

class AppState;
class SymbolButton;

// The content of one Quick Access card: the capture's thumbnail and, while
// the pointer is over it, the capture's actions. Every click, hover change
// and drag is reported through the callbacks; the card itself copies, saves
// or opens nothing.
class QuickAccessCardView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 220;
  static constexpr int height = 148;
  // The widest the picture is drawn, inside the card's inset.
  static constexpr int pictureWidth = 208;

  // An empty callback hides its control.
  struct Actions {
    std::function<void()> copy;
    std::function<void()> save;
    std::function<void()> reveal;
    std::function<void()> edit;
    std::function<void()> gif;
    std::function<void()> pin;
    std::function<void()> dismiss;
    std::function<void(bool)> hover;
    std::function<void()> copyText;
    std::function<void()> translate;
    std::function<void()> copyTranscript;
    // The file to drag in place of the capture's own.
    std::function<std::optional<std::filesystem::path>()> dragProvider;
    // Takes the place of `dragProvider` when it gives data.
    std::function<QMimeData*()> dragData;
    std::function<void(std::optional<Uuid>)> sendToAgent;
    std::function<void()> askAI;
    std::function<void()> history;
    std::function<void()> reproSteps;
    std::function<void()> beautify;
    std::function<void(GIFPreset)> gifPreset;
    std::function<void()> exportRecording;
    std::function<void()> trim;
    // Compress to Size, which asks how small first.
    std::function<void()> compress;
  };

  // The settings in `state` choose the destinations and the row buttons.
  QuickAccessCardView(CaptureItem item, const AppState& state, Actions actions, QWidget* parent = nullptr);

  bool hovering() const { return hovering_; }
  void setHovering(bool hovering);
  const CaptureItem& item() const { return item_; }
  // What a drag out of the card carries: a file, or nothing when none can be read.
  QMimeData* dragData() const;
  // The hint under the controls.
  QString hint() const;
  // The buttons and the hint shown while hovered, made at first use: most
  // cards go without ever being hovered, and a burst of captures would
  // otherwise style a dozen buttons per card.
  QWidget* controls();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;

 private:
  void build();
  // The row buttons follow the action switches, read afresh each time.
  void refreshRows();

  CaptureItem item_;
  const AppState& state_;
  Actions actions_;
  bool hovering_ = false;
  std::optional<QPoint> pressAt_;
  QWidget* controls_ = nullptr;
  SymbolButton* copy_ = nullptr;
  SymbolButton* reveal_ = nullptr;
  SymbolButton* save_ = nullptr;
  SymbolButton* edit_ = nullptr;
  SymbolButton* pin_ = nullptr;
  SymbolButton* gif_ = nullptr;
  SymbolButton* export_ = nullptr;
  QLabel* hint_ = nullptr;
};

}  // namespace pictrove
