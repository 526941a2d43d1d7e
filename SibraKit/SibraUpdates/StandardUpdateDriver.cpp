/*
 * Shows the update windows without blocking: each show method builds a parentless window and
 * returns, and a choice to install comes back through the callback. All of them end in present,
 * which replaces the window before. Qt deletes a window when it closes, and the QPointer then
 * turns null, so deleting through it later does nothing.
 */
#include "SibraKit/SibraUpdates/StandardUpdateDriver.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictrove {

namespace {

// Free functions have no tr of their own, so the context is named here; translations are looked up
// under that name.
QString tr(const char* text) { return QCoreApplication::translate("StandardUpdateDriver", text); }

// Here `title` is the main line of the message, as the window's own title is fixed. The box has no
// owner until present takes it.
QMessageBox* message(QMessageBox::Icon icon, const QString& title, const QString& text) {
  auto* box = new QMessageBox(icon, tr("Software Update"), title);
  box->setTextFormat(Qt::PlainText);
  box->setInformativeText(text);
  box->setStandardButtons(QMessageBox::Ok);
  return box;
}

}  // namespace

// Without a parent, an open window would outlive the driver along with its install callback.
StandardUpdateDriver::~StandardUpdateDriver() { delete window_.data(); }

void StandardUpdateDriver::present(QWidget* window) {
  // Deleting the old window also drops its install callback, so only the newest offer can be
  // accepted.
  delete window_.data();
  window_ = window;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(tr("Software Update"));
  window->show();
  window->raise();
  window->activateWindow();
}

void StandardUpdateDriver::showFound(const UpdateFeed& feed, const std::string& currentVersion,
                                     std::function<void()> install) {
  auto* window = new QWidget;
  window->setObjectName(QStringLiteral("updateFound"));
  auto* layout = new QVBoxLayout(window);
  auto* headline = new QLabel(tr("A new version of Pictrove is available."));
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  layout->addWidget(headline);
  // Version 1.4.2, build 7 and current "1.4.1 (6)" give "Pictrove 1.4.2 (7) is available; you have
  // 1.4.1 (6)."
  auto* versions = new QLabel(tr("Pictrove %1 (%2) is available; you have %3. Would you like to install it now?")
                                  .arg(QString::fromStdString(feed.version), QString::fromStdString(feed.build),
                                       QString::fromStdString(currentVersion)));
  versions->setTextFormat(Qt::PlainText);
  versions->setWordWrap(true);
  layout->addWidget(versions);
  // The notes come from the server: shown as text, never as markup.
  auto* notes = new QPlainTextEdit(QString::fromStdString(feed.notes));
  notes->setObjectName(QStringLiteral("updateNotes"));
  notes->setReadOnly(true);
  notes->setMinimumSize(420, 180);
  layout->addWidget(notes, 1);
  auto* buttons = new QDialogButtonBox;
  QPushButton* installButton = buttons->addButton(tr("Install and Restart"), QDialogButtonBox::AcceptRole);
  buttons->addButton(tr("Not Now"), QDialogButtonBox::RejectRole);
  installButton->setDefault(true);
  installButton->setObjectName(QStringLiteral("installUpdate"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
  QObject::connect(buttons, &QDialogButtonBox::accepted, window, [window, install = std::move(install)] {
    // Closing only schedules the deletion for the event loop, so this function and its `install`
    // are still alive for the call below.
    window->close();
    install();
  });
  present(window);
  // Focus is set once the window is shown, so the keyboard acts on the button and not on the
  // notes.
  installButton->setFocus();
}

void StandardUpdateDriver::showUpToDate(const std::string& currentVersion) {
  QMessageBox* box = message(QMessageBox::Information, tr("You're up to date!"),
                             tr("Pictrove %1 is the newest version available.").arg(QString::fromStdString(currentVersion)));
  box->setObjectName(QStringLiteral("updateUpToDate"));
  present(box);
}

void StandardUpdateDriver::showFailed(const std::string& sentence) {
  QMessageBox* box = message(QMessageBox::Warning, tr("Update failed"), QString::fromStdString(sentence));
  box->setObjectName(QStringLiteral("updateFailed"));
  present(box);
}

}  // namespace pictrove
