/*
 * Reads the running version from the bundle's Info.json, looks up the release notes bundled for
 * it, and puts both in one window that is built on the first show() and reused by later ones. The
 * launch step reads the version and the notes afresh and leaves the decision to WhatsNew::launch,
 * going on to show() only when that says yes.
 */
#include "App/Shell/WhatsNewWindow.h"

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "App/Shell/AppState.h"
#include "App/Shell/CloseKeys.h"
#include "Core/Base/Json.h"
#include "SibraKit/SibraWhatsNew/ReleaseNotes.h"
#include "SibraKit/SibraWhatsNew/WhatsNew.h"
#include "SibraKit/SibraWhatsNew/WhatsNewView.h"

namespace pictrove {

WhatsNewWindow::WhatsNewWindow(const AppState& state, DefaultsStore& defaults, std::filesystem::path bundle)
    : state_(state), defaults_(defaults), bundle_(std::move(bundle)) {}

WhatsNewWindow::~WhatsNewWindow() = default;

std::string WhatsNewWindow::version() const {
  std::ifstream in(bundle_ / "Info.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions switched off, a missing or malformed file parses to a discarded value, which
  // is no object, so the version comes back empty instead of throwing.
  Json info = Json::parse(text.str(), nullptr, false);
  if (!info.is_object()) return {};
  auto found = info.find("CFBundleShortVersionString");
  return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void WhatsNewWindow::show() {
  if (!window_) {
    std::string current = version();
    auto notes = ReleaseNotes::bundled(current, bundle_ / "Resources");
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                     Qt::CustomizeWindowHint);
    window_->setObjectName(QStringLiteral("whatsNewWindow"));
    window_->setWindowTitle(QObject::tr("What's New"));
    CloseKeys::install(*window_);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the view a child of the window, so the plain pointer in the view's callback
    // stays valid as long as the view does.
    QWidget* window = window_.get();
    auto* view = new WhatsNewView(QStringLiteral("Pictrove"), QString::fromStdString(current), notes,
                                  QApplication::windowIcon(), [window] { window->close(); });
    view->setFixedWidth(520);
    layout->addWidget(view);
    window_->adjustSize();
    // The height follows from the 520-wide view, so the size is fixed only once the view is laid
    // out; the centring below needs that final size.
    window_->setFixedSize(window_->sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen())
      window_->move(screen->availableGeometry().center() - window_->rect().center());
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void WhatsNewWindow::showAfterUpdateIfNeeded() {
  std::string current = version();
  bool hasNotes = ReleaseNotes::bundled(current, bundle_ / "Resources").has_value();
  if (WhatsNew::launch(current, state_.preferences().hasCompletedOnboarding, hasNotes, defaults_)) show();
}

}  // namespace pictrove
