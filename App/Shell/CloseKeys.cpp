#include "App/Shell/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace pictrove::CloseKeys {

void install(QWidget& window) {
  // Ctrl+W as such: the platform's Close key is Ctrl+F4 under some schemes.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
  }
}

}  // namespace pictrove::CloseKeys
