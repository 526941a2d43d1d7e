/*
 * Builds a row from two independent answers: SibraSettingsLink::command decides whether there is a
 * button, SibraSettingsLink::path what text stands below it. Everything is looked up once, in the
 * constructor, so a settings program installed later gets no button until a new widget is made.
 */
#include "SibraKit/SibraSettingsLink/SettingsLinkButton.h"

#include "SibraKit/SibraStyle/SibraPalette.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "SibraKit/SibraSettingsLink/SibraSettingsLink.h"

namespace pictrove {

SettingsLinkButton::SettingsLinkButton(const QString& title, SettingsDestination destination, bool showsPath,
                                       const DesktopNames& desktop, const Environment& environment, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto argv = SibraSettingsLink::command(destination, desktop, environment);
  if (argv) {
    button_ = new QPushButton(title.isEmpty() ? tr("Open Settings") : title);
    column->addWidget(button_, 0, Qt::AlignLeft);
    QStringList words;
    for (const std::string& word : *argv) words << QString::fromStdString(word);
    // The words are captured by value because argv ends with the constructor, while a click comes
    // later. Started detached, the settings program doesn't depend on this process staying alive.
    connect(button_, &QPushButton::clicked, this, [words] { QProcess::startDetached(words.front(), words.mid(1)); });
  }
  auto place = SibraSettingsLink::path(destination, "Pictrove");
  // A place the desktop can't open is hidden unless its path is asked for;
  // `other` has nothing but its path.
  if (place && (showsPath || destination.kind == SettingsDestination::Kind::other)) {
    auto* label = new QLabel(QString::fromStdString(*place));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, SibraPalette::muted.current());
    label->setPalette(muted);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    column->addWidget(label);
  }
  // Counted after both parts had their chance, so a button alone, a label alone or both keep the
  // widget shown.
  showsSomething_ = column->count() > 0;
  // Stays hidden in any layout it is put in.
  if (!showsSomething_) hide();
}

}  // namespace pictrove
