/*
 * Sets up one Qt file dialog for either opening or saving, and passes the picked path on from a
 * signal, since open() returns at once.
 */
#include "App/Settings/FileQuestion.h"

#include <QFileDialog>

namespace pictrove {

void askForFile(QWidget& parent, QObject& context, const FileQuestion& question,
                std::function<void(const std::filesystem::path&)> chosen) {
  auto* panel =
      new QFileDialog(&parent, question.title, QString::fromStdString(question.start.string()), question.filter);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  bool save = question.kind == FileQuestion::Kind::save;
  panel->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  panel->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) panel->setOption(QFileDialog::DontConfirmOverwrite);
  // A cancelled dialog doesn't emit fileSelected, so `chosen` isn't called then.
  QObject::connect(panel, &QFileDialog::fileSelected, &context, [chosen = std::move(chosen)](const QString& file) {
    if (!file.isEmpty()) chosen(file.toStdString());
  });
  panel->open();
}

}  // namespace pictrove
