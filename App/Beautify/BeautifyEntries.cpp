/*
 * Opens Beautify windows from an editor session, from an image file or through an opener object.
 * Each way ends in BeautifyWindows::show with an image, its scale, a base name and the service;
 * the two beautify functions first render or load the image and beep if that fails. The editor's
 * button follows the preferences held by the service's state.
 */
#include "App/Beautify/BeautifyEntries.h"


#include <QApplication>
#include <QToolButton>

#include "App/Beautify/BeautifyService.h"
#include "App/Beautify/BeautifyWindows.h"
#include "App/Editor/EditorSession.h"
#include "App/QuickAccess/QuickAccessServices.h"
#include "App/Shell/AppState.h"
#include "App/Shell/Symbols.h"
#include "Imaging/BackingScale.h"
#include "Imaging/ImageExporter.h"

namespace pictrove::BeautifyEntries {

namespace {

// Keeps only a reference, so the service has to outlive the opener.
class ServiceOpener final : public BeautifyOpener {
 public:
  explicit ServiceOpener(BeautifyService& service) : service_(service) {}
  void show(const QImage& image, double scale, const std::string& baseName) override {
    BeautifyWindows::show(image, scale, baseName, service_);
  }

 private:
  BeautifyService& service_;
};

bool buttonShown(const CapturePreferences& settings) {
  return settings.beautify.enabled && settings.actions.isOn(ActionID::beautify);
}

}  // namespace

void beautify(EditorSession& session, BeautifyService& service) {
  std::optional<QImage> rendered = session.render();
  if (!rendered) {
    QApplication::beep();
    return;
  }
  BeautifyWindows::show(*rendered, session.scale(), session.baseName(), service);
}

void beautify(const std::filesystem::path& file, BeautifyService& service) {
  std::optional<QImage> image = ImageExporter::load(file);
  if (!image) {
    QApplication::beep();
    return;
  }
  // The stem drops the folder and last extension: "/tmp/shot.png" gives the base name "shot".
  BeautifyWindows::show(*image, BackingScale::of(*image), file.stem().string(), service);
}

// The button is made without a parent, so the caller has to place it in one or delete it. Its
// click handler holds the session and service by reference, and both must outlive it.
QWidget* editorButton(EditorSession& session, BeautifyService& service) {
  auto* button = new QToolButton;
  Symbols::apply(*button, "wand.and.stars", QObject::tr("Beautify"),
                 QObject::tr("Beautify: background, padding, rounded corners, shadow and size"));
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  AppState& state = service.state();
  button->setVisible(buttonShown(state.preferences()));
  // With the button as context, Qt drops this connection when the button is destroyed.
  QObject::connect(&state, &AppState::preferencesChanged, button,
                   [button, &state] { button->setVisible(buttonShown(state.preferences())); });
  QObject::connect(button, &QToolButton::clicked, button, [&session, &service] { beautify(session, service); });
  return button;
}

std::unique_ptr<BeautifyOpener> opener(BeautifyService& service) {
  return std::make_unique<ServiceOpener>(service);
}

}  // namespace pictrove::BeautifyEntries
