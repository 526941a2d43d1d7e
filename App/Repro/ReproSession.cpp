/*
 * Holds the editable state behind one repro window and turns it into text, a report folder, a
 * ticket folder or a script. The steps are built once, in the constructor; later edits go through
 * setters that emit changed(). Each save action asks for a place and hands the answer to its twin
 * ending in In or As, which does the writing. For a report or ticket the folder is made first, the
 * pictures follow on a background thread, and the document comes last because it names the
 * pictures that were really written.
 */
#include "App/Repro/ReproSession.h"

#include <algorithm>
#include <set>

#include <QCoreApplication>
#include <QPointer>

#include "App/Repro/ReproController.h"
#include "App/Settings/FileQuestion.h"
#include "App/Settings/FolderQuestion.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/SmallFile.h"
#include "App/Recording/RecordingService.h"
#include "Core/Base/Unicode.h"
#include "Core/Repro/ReproPlaywright.h"
#include "Core/Repro/ReproReport.h"
#include "Core/Repro/ReproStepBuilder.h"
#include "Core/Repro/ReproTicket.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ClipboardWriter.h"
#include "Recording/MovieFrames.h"
#include "Background/Background.h"

namespace pictrove {

namespace ReproOutputs {

QString title(ReproOutput output) {
  switch (output) {
    //: Repro Steps output: the numbered steps
    case ReproOutput::steps: return QObject::tr("Steps");
    case ReproOutput::bugReport: return QObject::tr("Bug Report");
    case ReproOutput::ticket: return QObject::tr("Ticket");
    case ReproOutput::playwright: return QStringLiteral("Playwright");
  }
  return {};
}

QString note(ReproOutput output) {
  switch (output) {
    case ReproOutput::steps:
      return QObject::tr("Numbered from the clicks and shortcuts in the recording. Plain typing is never recorded.");
    case ReproOutput::bugReport:
      return QObject::tr("Markdown for GitHub or Linear. Save Report writes it with one picture per step into a new "
                         "folder; attach the recording and the pictures.");
    case ReproOutput::ticket:
      return QObject::tr("A todo-board ticket (issue.md and the step pictures) in a new folder inside the column "
                         "folder you pick, such as todos/pictrove/backlog. Nothing is written into a repository on "
                         "its own.");
    case ReproOutput::playwright:
      return QObject::tr("A vistrel route that replays the browser steps. Save it next to your app's capture script "
                         "and check every step.");
  }
  return {};
}

}  // namespace ReproOutputs

namespace {

constexpr std::size_t readmeCap = 1024 * 1024;

bool taken(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link pointing nowhere still counts as taken;
  // following it would call the name free.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The shortcuts that end a recording: the last step pressing one is the
// person stopping, not part of the problem.
std::set<std::string> stopShortcuts(const CapturePreferences& preferences) {
  // An action without a shortcut adds nothing, and the set keeps one entry when both actions share
  // the same keys.
  std::set<std::string> out;
  if (auto it = preferences.hotkeys.find(HotkeyAction::recordScreen); it != preferences.hotkeys.end())
    out.insert(it->second.display());
  if (auto it = preferences.actions.hotkeys.find(ActionID::stopRecording); it != preferences.actions.hotkeys.end())
    out.insert(it->second.display());
  return out;
}

// A picture no larger than `side` either way, its shape kept.
Size fitted(Size shown, int side) {
  // A size of 0 by 0 makes writeKeyFrames take no pictures.
  if (shown.width <= 0 || shown.height <= 0) return {0, 0};
  // Capping the factor at 1 keeps small pictures from being enlarged. With a side of 1000, 2000 by
  // 1500 gives 0.5 and so 1000 by 750, while 800 by 600 stays as it is. The lower bound of 1 below
  // keeps a very thin picture from rounding to nothing.
  double factor = std::min(1.0, side / std::max(shown.width, shown.height));
  return {std::max(1.0, std::round(shown.width * factor)), std::max(1.0, std::round(shown.height * factor))};
}

}  // namespace

ReproSession::ReproSession(std::filesystem::path recording, ReproLog log, RecordingService& service)
    : recording_(std::move(recording)), log_(std::move(log)), service_(service) {
  // Captions and shortcuts are taken as they are when the session is made, not as they were during
  // the recording; a caption file added later doesn't reach this session. The title is derived
  // from the steps, so they come first.
  steps_ = ReproStepBuilder::steps(log_, ReproController::captions(recording_), stopShortcuts(service_.preferences()));
  title_ = ReproReport::suggestedTitle(steps_);
}

void ReproSession::setTitle(std::string value) {
  // An equal value sends no signal, so a field that writes its text back on changed() doesn't go
  // round in circles. The other setters keep the same rule.
  if (value == title_) return;
  title_ = std::move(value);
  Q_EMIT changed();
}

void ReproSession::setOutput(ReproOutput value) {
  if (value == output_) return;
  output_ = value;
  Q_EMIT changed();
}

void ReproSession::setTicketID(std::string value) {
  if (value == ticketID_) return;
  ticketID_ = std::move(value);
  Q_EMIT changed();
}

void ReproSession::setPriority(std::string value) {
  if (value == priority_) return;
  priority_ = std::move(value);
  Q_EMIT changed();
}

void ReproSession::setDuration(std::optional<double> value) {
  if (value == duration_) return;
  duration_ = value;
  Q_EMIT changed();
}

void ReproSession::setStatus(std::string value) {
  if (status_ == value) return;
  status_ = std::move(value);
  Q_EMIT changed();
}

void ReproSession::setSaving(bool value) {
  if (value == isSaving_) return;
  isSaving_ = value;
  Q_EMIT changed();
}

// Copies the state of this moment. The save callbacks call it after the pictures are done, so a
// title edited meanwhile is the one that gets written.
ReproDocument ReproSession::document(std::vector<std::string> keyFrames) const {
  ReproDocument document;
  document.title = title_;
  document.log = log_;
  document.steps = steps_;
  document.recordingName = recording_.filename().string();
  document.duration = duration_;
  document.keyFrames = std::move(keyFrames);
  document.timeZone = service_.timeZone();
  return document;
}

std::string ReproSession::text() const {
  switch (output_) {
    case ReproOutput::steps: return ReproReport::stepsText(steps_);
    // The preview has no picture names, since pictures are made only when a folder is saved.
    case ReproOutput::bugReport: return ReproReport::markdown(document({}));
    case ReproOutput::ticket:
      // While the typed id isn't a valid one the preview shows "new" in its place; saveTicketIn
      // looks for a real id instead.
      return ReproTicket::issue(document({}), ReproTicket::normalizedID(ticketID_).value_or("new"), priority_,
                                service_.now());
    case ReproOutput::playwright: return ReproPlaywright::skeleton(document({}), service_.now());
  }
  return {};
}

std::string ReproSession::heading() const {
  std::string trimmed = Unicode::trimmed(title_);
  // A title of nothing but spaces falls back to the suggested one, so folder names have words to
  // stand on. title_ keeps what was typed.
  return trimmed.empty() ? ReproReport::suggestedTitle(steps_) : trimmed;
}

void ReproSession::copy() {
  service_.desktop().clipboard.copyText(text());
  setStatus(tr("Copied.").toStdString());
}

void ReproSession::pickFolder(const QString& message, std::function<void(const std::filesystem::path&)> chosen) {
  std::filesystem::path startIn = recording_.parent_path();
  // When set, this answers at once in place of the dialog. No folder means the choice was
  // cancelled, and chosen doesn't run.
  if (chooseFolder) {
    if (std::optional<std::filesystem::path> folder = chooseFolder(message, startIn)) chosen(*folder);
    return;
  }
  // The window owns this session: an answer after it closed goes nowhere.
  if (window != nullptr)
    askForFolder(service_.desktop().folders, *window, {message, tr("Choose"), startIn}, std::move(chosen));
}

void ReproSession::showFile(const std::filesystem::path& file) {
  if (reveal) reveal(file);
  else service_.reveal(file);
}

// Hands done the names of the pictures that reached the disk, perhaps none. The first failure ends
// the loop, so the list has no gaps: if the third of five fails, it holds the first two.
void ReproSession::writeKeyFrames(const std::filesystem::path& folder, Names name,
                                  std::function<void(std::vector<std::string>)> done) {
  // An unknown length is passed as the largest double, which no step time reaches.
  std::vector<double> times = ReproStepBuilder::keyFrameTimes(
      steps_, duration_.value_or(std::numeric_limits<double>::max()), keyFrameAfter, keyFrameLimit);
  // All is captured by value and the session itself isn't, so the worker never reads fields the
  // GUI thread may be changing.
  Background::run(Background::pool(), this, [times, folder, name, recording = recording_] {
    std::vector<std::string> written;
    auto opened = MovieFrames::open(recording);
    if (auto* frames = std::get_if<std::unique_ptr<MovieFrames>>(&opened)) {
      Size size = fitted((*frames)->shownSize(), keyFrameSide);
      for (std::size_t i = 0; i < times.size() && size.width > 0; ++i) {
        std::optional<QImage> frame = (*frames)->at(times[i], int(size.width), int(size.height));
        if (!frame) break;
        auto encoded = ImageExporter::encode(*frame, ImageFormat::png, 0.9, 1);
        auto* bytes = std::get_if<QByteArray>(&encoded);
        if (bytes == nullptr) break;
        std::string file = name(i);
        if (ImageExporter::writeNew(*bytes, folder / file)) break;
        written.push_back(file);
      }
    }
    return written;
  }, std::move(done));
}

void ReproSession::saveReport() {
  pickFolder(tr("Choose where the bug report folder goes."),
             [this](const std::filesystem::path& parent) { saveReportIn(parent); });
}

void ReproSession::saveReportIn(const std::filesystem::path& parent) {
  setSaving(true);
  std::string base = heading();
  // A slash would split the name into folders, and colons are replaced along with it: "Login: a/b"
  // becomes "Login- a-b bug report".
  std::replace(base.begin(), base.end(), '/', '-');
  std::replace(base.begin(), base.end(), ':', '-');
  base += " bug report";
  // Named and made in one go, so a folder made meanwhile is never shared.
  std::filesystem::path folder;
  std::error_code error;
  // The name uniqueURL finds free may be taken before makeNew gets to it. Only that case,
  // file_exists, goes round again with a new name; success or another error ends the loop. After
  // 100 lost rounds the last error is reported.
  for (int attempt = 0; attempt < 100; ++attempt) {
    folder = OutputNaming::uniqueURL(parent, base, "", taken);
    if ((error = PrivateDirectory::makeNew(folder)) != std::errc::file_exists) break;
  }
  if (error) {
    setStatus(tr("Couldn't save the report: %1").arg(QString::fromStdString(error.message())).toStdString());
    setSaving(false);
    return;
  }
  std::filesystem::path chosen = parent;
  // The index counts from 0 and the file names from 1, so the first picture is "Step 1.png".
  writeKeyFrames(folder, [](std::size_t i) { return "Step " + std::to_string(i + 1) + ".png"; },
                 [this, folder, chosen](std::vector<std::string> names) {
                   // If this write fails, the folder and its pictures stay where they are.
                   std::string report = ReproReport::markdown(document(std::move(names)));
                   if (auto failure = ImageExporter::writeNew(QByteArray::fromStdString(report), folder / "Bug report.md")) {
                     setStatus(tr("Couldn't save the report: %1")
                                   .arg(QString::fromStdString(ImageExporter::message(*failure)))
                                   .toStdString());
                   } else {
                     setStatus(tr("Saved %1 in %2.")
                                   .arg(QString::fromStdString(folder.filename().string()),
                                        QString::fromStdString(chosen.filename().string()))
                                   .toStdString());
                     showFile(folder);
                   }
                   // Reached after success and failure alike; isSaving_ has been on since before
                   // the folder was made.
                   setSaving(false);
                 });
}

void ReproSession::saveTicket() {
  pickFolder(tr("Choose the column folder for the ticket, for example todos/pictrove/backlog."),
             [this](const std::filesystem::path& column) { saveTicketIn(column); });
}

void ReproSession::saveTicketIn(const std::filesystem::path& column) {
  std::optional<std::string> project = ReproTicket::project(column.string());
  std::filesystem::path readme = (project ? column.parent_path() : column) / "README.md";
  std::optional<std::string> id = ReproTicket::normalizedID(ticketID_);
  bool fromReadme = false;
  // A valid typed id wins, and the README is then not opened.
  if (!id) {
    // Read as a small regular file: a FIFO or a huge file is no README.
    if (std::optional<std::string> text = SmallFile::read(readme, readmeCap)) id = ReproTicket::nextFreeID(*text);
    if (!id) {
      setStatus(tr("Type a ticket id such as ptv-036 first.").toStdString());
      return;
    }
    fromReadme = true;
  }
  std::string folderName = ReproTicket::folderName(*id, heading());
  std::filesystem::path folder = column / folderName;
  // This check gives a message that points at the ticket id. A folder that appears after it still
  // makes makeNew fail below.
  if (taken(folder)) {
    setStatus(tr("%1 is already there. Pick another ticket id.").arg(QString::fromStdString(folderName)).toStdString());
    return;
  }
  // Set only after the checks that return early, so those have no flag to clear.
  setSaving(true);
  std::error_code error;
  if ((error = PrivateDirectory::makeNew(folder))) {
    setStatus(tr("Couldn't write the ticket: %1").arg(QString::fromStdString(error.message())).toStdString());
    setSaving(false);
    return;
  }
  // The id and folder are copied in, so typing in the id field while pictures are written can't
  // make the issue disagree with its folder. Title and priority are read when the callback runs.
  writeKeyFrames(folder, [](std::size_t i) { return ReproTicket::keyFrameName(int(i) + 1); },
                 [this, folder, folderName, id = *id, project, fromReadme](std::vector<std::string> names) {
                   std::string issue =
                       ReproTicket::issue(document(std::move(names)), id, priority_, service_.now(), project);
                   if (auto failure = ImageExporter::writeNew(QByteArray::fromStdString(issue), folder / "issue.md")) {
                     setStatus(tr("Couldn't write the ticket: %1")
                                   .arg(QString::fromStdString(ImageExporter::message(*failure)))
                                   .toStdString());
                   } else {
                     // Puts the id really used into the field. Saving again under the same heading
                     // into the same column then stops at the folder check and doesn't make a
                     // second ticket.
                     setTicketID(id);
                     QString name = QString::fromStdString(folderName);
                     // The README is only read here, so it goes on offering the same id until the
                     // person changes it, which is why the message asks for that.
                     setStatus((fromReadme ? tr("Wrote %1 with the next free id. Update Next free id in the project "
                                                "README.")
                                                 .arg(name)
                                           : tr("Wrote %1.").arg(name))
                                   .toStdString());
                     showFile(folder / "issue.md");
                   }
                   setSaving(false);
                 });
}

void ReproSession::savePlaywright() {
  std::string proposed = ReproPlaywright::fileName(document({}));
  if (chooseFile) {
    // No answer means cancelled: nothing is written and the status stays as it was.
    if (std::optional<std::filesystem::path> file = chooseFile(proposed)) savePlaywrightAs(*file);
    return;
  }
  if (window == nullptr) return;
  // The write below refuses to replace a file.
  askForFile(*window, *this,
             {FileQuestion::Kind::save, tr("Save"), recording_.parent_path() / proposed, tr("TypeScript (*.ts)")},
             [this](const std::filesystem::path& file) { savePlaywrightAs(file); });
}

void ReproSession::savePlaywrightAs(const std::filesystem::path& file) {
  QString name = QString::fromStdString(file.filename().string());
  // text() goes by output_, so Playwright has to be the chosen output when this runs. One message
  // covers both an existing file and a failed write, as the failure isn't looked at further.
  if (ImageExporter::writeNew(QByteArray::fromStdString(text()), file))
    setStatus(tr("%1 already exists or can't be written. Pick another name.").arg(name).toStdString());
  else
    setStatus(tr("Saved %1.").arg(name).toStdString());
}

}  // namespace pictrove
