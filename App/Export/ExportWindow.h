#pragma once
// The export window: one recording turned into a GIF or an MP4 by a preset,
// written beside it under a new name and remembered in the history. The
// recording service keeps at most one; a new one, or Close, stops the
// running export first. The title bar's close button only hides the
// window: a running export goes on to its end.
#include <filesystem>
#include <memory>

#include <QWidget>

#include "App/Export/ExportSession.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace pictrove {

class RecordingService;

class ExportWindow final : public QWidget {
  Q_OBJECT

 public:
  ExportWindow(const std::filesystem::path& recording, RecordingService& service);
  ~ExportWindow() override;

  ExportSession& session() { return *session_; }
  QToolButton* formatButton(ExportSession::Format format) const;
  // The preset choices of the current format, in the presets' order.
  std::vector<QRadioButton*> presetButtons() const { return presets_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* revealButton() const { return reveal_; }
  QProgressBar* progressBar() const { return progress_; }
  QString statusText() const;
  QString summaryText() const;
  QString noteText() const;
  QString sourceText() const;

  // Stops a running export and closes the window (the Close button).
  void stopAndClose();

 private:
  void refresh();
  void rebuildPresets();

  std::unique_ptr<ExportSession> session_;
  QLabel* thumbnail_ = nullptr;
  QLabel* source_ = nullptr;
  QToolButton* gif_ = nullptr;
  QToolButton* mp4_ = nullptr;
  QVBoxLayout* presetColumn_ = nullptr;
  QButtonGroup* presetGroup_ = nullptr;
  std::vector<QRadioButton*> presets_;
  ExportSession::Format shownFormat_ = ExportSession::Format::gif;
  QLabel* summary_ = nullptr;
  QLabel* note_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* reveal_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* export_ = nullptr;
};

}  // namespace pictrove
