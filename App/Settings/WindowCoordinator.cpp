#include "App/Settings/WindowCoordinator.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace pictrove {

WindowCoordinator::~WindowCoordinator() = default;

void WindowCoordinator::showSettings(SettingsTab tab) {
  (void)model_;
  selected_ = tab;
  if (!window_) {
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QObject::tr("Pictrove Settings"));
    auto* layout = new QVBoxLayout(window_.get());
    auto* title = new QLabel(QObject::tr("Pictrove"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* version = new QLabel(QObject::tr("Version %1").arg(QApplication::applicationVersion()));
    version->setTextFormat(Qt::PlainText);
    layout->addWidget(version);
    layout->addStretch();
    window_->resize(480, 320);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace pictrove
