#pragma once
// What one repro window shows and edits: the steps of a recording, built
// once from its log, rendered as plain steps, a bug report, a ticket or a
// browser route, copied and saved. Every outcome lands in `status`.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QWidget;

#include "Core/Repro/ReproDocument.h"
#include "Core/Repro/ReproLog.h"
#include "Core/Repro/ReproSteps.h"

namespace pictrove {

class RecordingService;

enum class ReproOutput { steps, bugReport, ticket, playwright };

namespace ReproOutputs {
inline constexpr ReproOutput all[] = {ReproOutput::steps, ReproOutput::bugReport, ReproOutput::ticket,
                                      ReproOutput::playwright};
QString title(ReproOutput output);
QString note(ReproOutput output);
}  // namespace ReproOutputs

class ReproSession final : public QObject {
  Q_OBJECT

 public:
  static constexpr double keyFrameAfter = 0.5;
  static constexpr std::size_t keyFrameLimit = 20;
  static constexpr int keyFrameSide = 1920;

  ReproSession(std::filesystem::path recording, ReproLog log, RecordingService& service);

  const std::filesystem::path& recording() const { return recording_; }
  const ReproLog& log() const { return log_; }
  const ReproSteps& steps() const { return steps_; }

  // Observed: `changed` follows every change.
  const std::string& title() const { return title_; }
  void setTitle(std::string value);
  ReproOutput output() const { return output_; }
  void setOutput(ReproOutput value);
  const std::string& ticketID() const { return ticketID_; }
  void setTicketID(std::string value);
  const std::string& priority() const { return priority_; }
  void setPriority(std::string value);
  std::optional<double> duration() const { return duration_; }
  void setDuration(std::optional<double> value);
  const std::optional<std::string>& status() const { return status_; }
  bool isSaving() const { return isSaving_; }

  // The chosen output rendered now.
  std::string text() const;
  ReproDocument document(std::vector<std::string> keyFrames) const;

  void copy();
  // The report and the ticket take their pictures off the GUI thread and
  // finish on it; the route file is written at once.
  void saveReport();
  void saveTicket();
  void savePlaywright();

  // The folder and file panels and showing a saved file; tests answer them.
  std::function<std::optional<std::filesystem::path>(const QString& message, const std::filesystem::path& startIn)>
      chooseFolder;
  std::function<std::optional<std::filesystem::path>(const std::string& proposedName)> chooseFile;
  std::function<void(const std::filesystem::path&)> reveal;
  // The window the panels open over; none are asked for without it.
  QWidget* window = nullptr;

 Q_SIGNALS:
  void changed();

 private:
  using Names = std::function<std::string(std::size_t index)>;
  // Frames after the first steps, written as new PNG files named by `name`,
  // on a worker; `done` gets the names written, on the GUI thread.
  void writeKeyFrames(const std::filesystem::path& folder, Names name,
                      std::function<void(std::vector<std::string>)> done);
  // `chosen` runs once a folder is picked, in a turn of its own unless a
  // test answers.
  void pickFolder(const QString& message, std::function<void(const std::filesystem::path&)> chosen);
  void saveReportIn(const std::filesystem::path& parent);
  void saveTicketIn(const std::filesystem::path& column);
  void savePlaywrightAs(const std::filesystem::path& file);
  void showFile(const std::filesystem::path& file);
  void setStatus(std::string value);
  void setSaving(bool value);
  // The title as typed, or the suggested one when it is blank.
  std::string heading() const;

  std::filesystem::path recording_;
  ReproLog log_;
  ReproSteps steps_;
  RecordingService& service_;
  std::string title_;
  ReproOutput output_ = ReproOutput::steps;
  std::string ticketID_;
  std::string priority_ = "p1";
  std::optional<double> duration_;
  std::optional<std::string> status_;
  bool isSaving_ = false;
};

}  // namespace pictrove
