// Capture Text and Explain This Error: an area picked over frozen displays,
// its text read away from the main thread, then copied or handed to the AI
// feature that explains it.
#include <QCoreApplication>

#include "App/Capture/CaptureSurfaces.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/AI/AIController.h"
#include "App/Capture/CaptureService.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/CapturedText.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/TextReader.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/ScreenBackend.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

constexpr int previewLength = 48;
constexpr double toastSeconds = 3.5;

void toast(AgentToast& notice, const QString& text, const char* symbol) {
  notice.show(text, QString::fromLatin1(symbol), toastSeconds);
}

// Shared by the two ways captureText can come up empty: no page at all, or a page whose outcome is
// not a copy.
void noTextFound(AgentToast& notice) {
  toast(notice, QString::fromStdString(CapturedText::note(CapturedText::Outcome::noText())), "text.badge.xmark");
}

}  // namespace

// Calls picked with nothing both when the person cancels and when a grab fails; a failure has been
// presented by then. It never ends the capture, so the callback has to.
void CaptureService::pickFrozenArea(AreaPurpose purpose, std::function<void(std::optional<AreaSelection>)> picked) {
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  uses_.surfaces.clearForGrab([this, displays, purpose, picked = std::move(picked)] {
    // One display after another, without the pointer, which would hide words.
    Stills stills;
    for (const DisplayInfo& display : displays) {
      GrabResult grab = uses_.screen.grabDisplay(display, false);
      if (auto* error = std::get_if<CaptureError>(&grab)) {
        // One failed display drops the stills already taken, and the picker doesn't open.
        present(*error);
        return picked(std::nullopt);
      }
      stills[display.id] = std::get<GrabbedImage>(grab).image;
    }
    uses_.surfaces.pickArea(displays, stills, purpose,
                                [picked](std::optional<AreaSelection> selection) {
                                  // A selection without its still is turned into no selection, so
                                  // callers may dereference frozenImage once they have checked the
                                  // optional.
                                  if (selection && !selection->frozenImage) selection.reset();
                                  picked(std::move(selection));
                                });
  });
}

// Ends the capture itself when nothing was picked or the crop is empty, and then read is not
// called. Once the reading has started, ending the capture is up to read, as captureText and
// explainError both do.
void CaptureService::readPickedText(AreaPurpose purpose, std::function<void(std::optional<RecognizedPage>)> read) {
  pickFrozenArea(purpose, [this, read = std::move(read)](std::optional<AreaSelection> selection) {
    if (!selection) return endCapture();
    const QImage& still = *selection->frozenImage;
    // The picked rectangle is turned into pixels with the display's scale and the still's own
    // size; no result here means there is nothing to crop, which beeps below.
    auto pixels = CaptureGeometry::pixelRect(selection->rect, selection->display.scale,
                                             {double(still.width()), double(still.height())});
    auto crop = pixels ? ImageCompositing::crop(still, *pixels) : std::nullopt;
    if (!crop) {
      hooks_.beep();
      return endCapture();
    }
    // The job owns its crop and uses no member of the service, so it can run on another thread. A
    // result that isn't a page becomes an empty optional, so read can't tell a failed reading from
    // no page.
    Background::run(
        Background::pool(), this,
        [image = std::move(*crop)] {
          auto result = TextReader::read(image, true);
          std::optional<RecognizedPage> page;
          if (auto* p = std::get_if<RecognizedPage>(&result)) page = std::move(*p);
          return page;
        },
        read);
  });
}

void CaptureService::captureText() {
  if (!preferences().captureModes.captureText) return hooks_.showSettings(SettingsTab::capture);
  if (!beginCapture([this] { captureText(); })) return;
  readPickedText(AreaPurpose::captureText, [this](std::optional<RecognizedPage> page) {
    // A missing page is handled as no text, so a failed reading gives the same notice as a picture
    // without words.
    CapturedText::Outcome outcome =
        page ? CapturedText::outcome(page->text(), previewLength) : CapturedText::Outcome::noText();
    if (outcome.kind == CapturedText::Outcome::Kind::copied) {
      uses_.clipboard.copyText(outcome.text);
      toast(uses_.toast, QString::fromStdString(CapturedText::note(outcome)), "doc.on.clipboard");
    } else {
      noTextFound(uses_.toast);
    }
    endCapture();
  });
}

// Needs both the preference and the AI switched on; otherwise the AI settings open and no capture
// begins.
void CaptureService::explainError() {
  if (!preferences().ai.explainErrors || !uses_.ai.sibraAI().isOn()) return hooks_.showSettings(SettingsTab::ai);
  if (!beginCapture([this] { explainError(); })) return;
  readPickedText(AreaPurpose::explainError, [this](std::optional<RecognizedPage> page) {
    // A missing page is passed on as an empty string rather than stopped here, so whoever receives
    // the text has to deal with an empty one.
    std::string text = page ? page->text() : std::string();
    // When explainErrorText is set it takes the place of the AI controller's call; the two are
    // never both run.
    if (explainErrorText) explainErrorText(text);
    else uses_.ai.explainError(text);
    endCapture();
  });
}

}  // namespace pictrove
