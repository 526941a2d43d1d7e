/*
 * Reads the text in an image and copies it, opens it for translation or has an engine make a
 * capture name from it. Each request goes through readAway, which loads and reads on a background
 * thread and brings the result back to the controller's thread. The variants taking a file stop
 * quietly when it doesn't load as an image, while those taking an image beep when there is no
 * text. Naming goes one step further, with a request to the engine that runs against a time limit.
 */
#include <memory>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "App/AI/AIController.h"
#include "App/AI/OnDeviceProviders.h"
#include "App/AI/TranslationWindow.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "Core/AI/CopiedTextNotice.h"
#include "Core/AI/SmartName.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ClipboardWriter.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

using Reading = std::variant<RecognizedPage, RecognitionError>;

// Reads the text away from the main thread; `done` runs on it while the controller lives.
void readAway(AIController* controller, std::function<std::optional<QImage>()> load,
              std::function<void(std::optional<Reading>)> done) {
  // An empty result means the image didn't load, which differs from a RecognitionError, where it
  // loaded but reading failed. readText is copied before the work starts, so the background thread
  // doesn't touch the controller.
  Background::run(
      Background::pool(), controller,
      [read = controller->readText, load = std::move(load)] {
        std::optional<Reading> reading;
        if (std::optional<QImage> image = load()) reading = read(*image);
        return reading;
      },
      std::move(done));
}

// Null for an image that didn't load, a failed reading and a page without text alike. The pointer
// leads into `reading` and is good only as long as that lives.
const RecognizedPage* pageWithText(const std::optional<Reading>& reading) {
  if (!reading) return nullptr;
  const auto* page = std::get_if<RecognizedPage>(&*reading);
  return page != nullptr && !page->isEmpty() ? page : nullptr;
}

}  // namespace

void AIController::copied(const std::string& text) {
  clipboard_.copyText(text);
  // Said, so a copy is never silent.
  toast_.show(QString::fromStdString(CopiedTextNotice::sentence(text)), QStringLiteral("doc.on.clipboard"), 3.5);
}

void AIController::copyText(const std::filesystem::path& file) {
  load();
  // A file that isn't an image is no request to read at all: no sound.
  readAway(this, [file] { return ImageExporter::load(file); },
           [this](std::optional<Reading> reading) {
             if (!reading) return;
             if (const RecognizedPage* page = pageWithText(reading)) copied(page->text());
             else hooks_.beep();
           });
}

// The image is already there, so the reading is never empty and no text ends in a beep. `done`
// runs in either case, which lets a caller finish up without knowing the result.
void AIController::copyText(const QImage& image, std::function<void()> done) {
  load();
  readAway(this, [image] { return std::optional<QImage>(image); },
           [this, done = std::move(done)](std::optional<Reading> reading) {
             if (const RecognizedPage* page = pageWithText(reading)) copied(page->text());
             else hooks_.beep();
             if (done) done();
           });
}

void AIController::translate(const std::filesystem::path& file) {
  load();
  readAway(this, [file] { return ImageExporter::load(file); },
           [this, title = file.filename().string()](std::optional<Reading> reading) {
             if (!reading) return;
             openTranslation(pageWithText(reading), title);
           });
}

void AIController::translate(const QImage& image, const std::string& title, std::function<void()> done) {
  load();
  readAway(this, [image] { return std::optional<QImage>(image); },
           [this, title, done = std::move(done)](std::optional<Reading> reading) {
             openTranslation(pageWithText(reading), title);
             if (done) done();
           });
}

// A null page stands for no text to translate. The page is used only during this call, since it
// belongs to the caller's reading.
void AIController::openTranslation(const RecognizedPage* page, const std::string& title) {
  if (page == nullptr) {
    hooks_.beep();
    return;
  }
  const std::string target = state_.preferences().ai.translationTarget(OnDeviceProviders::preferredLanguages());
  // The window's copy button gets the clipboard alone, not this controller, so the callback
  // depends only on the clipboard still being there.
  ClipboardWriter* clipboard = &clipboard_;
  TranslationWindow::show(page->text(), target, title, translator,
                          [clipboard](const std::string& text) { clipboard->copyText(text); });
}

// `done` gets an empty answer when reading failed, the page without a name when no name could be
// had, and both otherwise. The name is thus an extra: nothing that goes wrong with the engine
// costs the caller the page.
void AIController::smartName(const QImage& image, std::function<void(NamedCapture)> done) {
  load();
  readAway(this, [image] { return std::optional<QImage>(image); },
           [this, done = std::move(done)](std::optional<Reading> reading) {
             // pageWithText is not used here, because a page without text is still a valid reading
             // to hand back.
             const auto* page = reading ? std::get_if<RecognizedPage>(&*reading) : nullptr;
             if (page == nullptr) return done({});
             NamedCapture answer{std::nullopt, *page};
             if (!canRun(AIFeature::smartNames)) return done(answer);
             sibra::SibraAI& engines = this->engines();
             const sibra::AIRoute route = engines.route();
             // Right after a start the local model's readiness is a guess: the
             // request waits for its first answer, within the same limit.
             const bool mayAsk = route.kind == sibra::AIRoute::Kind::ready ||
                                 route.kind == sibra::AIRoute::Kind::needsConsent || engines.routeSettling();
             if (!mayAsk) return done(answer);
             const sibra::AIEngine& engine = engines.engine();
             // Hiding is on when the person has redaction on or when the engine is one that needs
             // consent. The same flag goes to the prompt and to the cleaning of the reply, so both
             // follow one rule.
             const bool hide = state_.preferences().ai.autoRedact || engine.needsConsent();
             auto prompt = SmartName::prompt(page->text(), hide);
             if (!prompt) return done(answer);
             sibra::AIRequest request{std::string(SmartName::instructions), *prompt, std::nullopt,
                                      sibra::AIFormat::text(), 60};
             // In milliseconds, as the timer below takes it. An engine on this computer has a
             // limit of its own.
             const int limit = engine.isLocal() ? smartNameLimits.local : smartNameLimits.other;

             // Whichever comes first answers; the other finds it answered.
             auto answered = std::make_shared<bool>(false);
             // The reply and the timer share this function and its flag. If the limit passes
             // first, `done` gets the page without a name, and a reply coming later finds the flag
             // set and is dropped. The flag is a plain bool, so both must arrive on the same
             // thread.
             auto finish = std::make_shared<std::function<void(std::optional<std::string>)>>(
                 [answer, done, answered](std::optional<std::string> name) mutable {
                   if (*answered) return;
                   *answered = true;
                   answer.smartName = std::move(name);
                   done(answer);
                 });
             std::shared_ptr<sibra::AIStream> stream = engines.respond(
                 request, [finish, hide](sibra::AIOutcome<std::string> outcome) {
                   std::optional<std::string> name;
                   // An outcome other than text leaves the name empty, and the capture is answered
                   // without one right away instead of at the limit.
                   if (auto* reply = std::get_if<std::string>(&outcome)) name = SmartName::sanitize(*reply, hide);
                   (*finish)(std::move(name));
                 });
             // Tied to this controller, so it doesn't fire once the controller is gone. It holds
             // the stream until then, even when the reply came early; finish does nothing in that
             // case and a finished stream isn't cancelled.
             QTimer::singleShot(limit, this, [finish, stream] {
               (*finish)(std::nullopt);
               // The abandoned request stops; a consent question already
               // asked stays until the person answers it.
               if (stream && !stream->isFinished()) stream->cancel();
             });
           });
}

}  // namespace pictrove
