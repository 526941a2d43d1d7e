/*
 * Tries the desktop's folder dialog first and falls back to Qt's own when the answer says there is
 * none. Both report through the same callback.
 */
#include "App/Settings/FolderQuestion.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "Platform/FolderChooser.h"

namespace pictrove {

namespace {

void askOurselves(QWidget& parent, const FolderQuestion& question,
                  std::function<void(const std::filesystem::path&)> chosen) {
  auto* panel = new QFileDialog(&parent, question.title);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setFileMode(QFileDialog::Directory);
  panel->setOption(QFileDialog::ShowDirsOnly);
  panel->setLabelText(QFileDialog::Accept, question.acceptLabel);
  panel->setDirectory(QString::fromStdString(question.start.string()));
  // Closing the dialog any other way than by accepting it ends here without a call. The list is
  // checked first because front() needs an entry.
  QObject::connect(panel, &QFileDialog::finished, &parent, [panel, chosen = std::move(chosen)](int result) {
    if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty())
      chosen(QFileInfo(panel->selectedFiles().front()).absoluteFilePath().toStdString());
  });
  panel->open();
}

}  // namespace

void askForFolder(FolderChooser& chooser, QWidget& parent, const FolderQuestion& question,
                  std::function<void(const std::filesystem::path&)> chosen) {
  // The parent window starts out empty and is filled in on X11 alone, in hexadecimal: window
  // 73400323 becomes \"x11:4600003\".
  FolderChooser::Ask ask{question.title.toStdString(), question.acceptLabel.toStdString(), question.start, {}};
  // The desktop names an X11 window by its id; a Wayland one needs a handle we don't have.
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    ask.parentWindow = "x11:" + QString::number(parent.window()->winId(), 16).toStdString();
  QPointer<QWidget> self(&parent);
  // Mutable, so that the callback can really be moved on to the fallback dialog; in a const lambda
  // the move would turn into a copy. Cancelling doesn't open the fallback.
  chooser.choose(ask, [self, question, chosen = std::move(chosen)](FolderChooser::Answer answer) mutable {
    if (!self) return;
    switch (answer.outcome) {
      case FolderChooser::Outcome::chosen: chosen(answer.folder); break;
      case FolderChooser::Outcome::cancelled: break;
      case FolderChooser::Outcome::unavailable: askOurselves(*self, question, std::move(chosen)); break;
    }
  });
}

}  // namespace pictrove
