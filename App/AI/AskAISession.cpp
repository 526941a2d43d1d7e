/*
 * Carries one question from the text field to a streamed answer. ask() begins a run and has a pack
 * written, packMade() shrinks the pack's image on a worker, and read() in the base class takes
 * over the engine's stream. The run number travels through both asynchronous steps and is compared
 * again before the next one starts. Responsibility for the pack's folder moves along with it, so a
 * callback that finds its run stopped removes the folder itself.
 */
#include "App/AI/AskAISession.h"

#include <fstream>
#include <iterator>

#include <QCoreApplication>
#include <QPointer>

#include "App/AI/AIController.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "Core/AI/AskAIPrompt.h"
#include "Core/Base/Unicode.h"
#include "Core/SendToAgent/PackFiles.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "SibraKit/SibraAI/AIImageCoding.h"
#include "Background/Background.h"

namespace pictrove {

namespace fs = std::filesystem;

namespace {

// The error code overload keeps a failed removal from throwing out of the callbacks that call
// this; a folder that is already gone counts as no error.
void removePack(const fs::path& pack) {
  std::error_code ignored;
  fs::remove_all(pack, ignored);
}

// The pack's image made small for the engine; none when it can't be read.
std::optional<sibra::AIImage> packImage(const fs::path& pack) {
  std::ifstream in(pack / std::string(PackFiles::image), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file is treated like an unreadable one, and the request then goes out without an
  // image.
  if (bytes.empty()) return std::nullopt;
  return sibra::AIImageCoding::downscaled(bytes, AskAISession::maxImagePixels);
}

}  // namespace

AskAISession::AskAISession(AIController& ai, QImage image, double scale, std::optional<CaptureContext> context,
                           std::optional<AnnotationInstructions> instructions, std::string title)
    : ai_(ai),
      image_(std::move(image)),
      scale_(scale),
      context_(std::move(context)),
      instructions_(std::move(instructions)),
      title_(std::move(title)) {}

void AskAISession::setQuestion(std::string question) {
  if (question_ == question) return;
  question_ = std::move(question);
  Q_EMIT questionChanged();
}

std::optional<std::string> AskAISession::engineProblem() const {
  const sibra::AIRoute route = ai_.sibraAI().route();
  // Not known yet is no problem: the question waits for the answer.
  if (ai_.sibraAI().routeSettling()) return std::nullopt;
  switch (route.kind) {
    case sibra::AIRoute::Kind::ready:
    case sibra::AIRoute::Kind::needsConsent:
      return std::nullopt;
    case sibra::AIRoute::Kind::unavailable:
      // Without a reason this falls out of the switch to the general sentence below, as a
      // switched-off engine does.
      if (route.reason) return route.reason->message();
      break;
    case sibra::AIRoute::Kind::off:
      break;
  }
  return tr("Pick an AI engine in Settings, AI.").toStdString();
}

QString AskAISession::disclosure() const {
  const sibra::AIEngine& engine = ai_.sibraAI().engine();
  if (auto recipient = engine.recipient())
    return tr("Sends the screenshot, its text and context and your question to %1 through %2. Nothing is sent "
              "until you press Ask.")
        .arg(QString::fromStdString(*recipient), QString::fromStdString(engine.title()));
  return tr("The local model answers on this computer. Nothing leaves it.");
}

QString AskAISession::placeholder() const {
  if (isAsking())
    return tr("Asking %1…").arg(QString::fromStdString(ai_.sibraAI().engine().title()));
  return tr("The answer appears here.");
}

void AskAISession::ask() {
  std::string question = Unicode::trimmed(question_);
  if (question.empty() || isBusy()) return;
  // The run begins before the folder is made, because fail() only acts on the current run and a
  // folder error has to reach the window.
  const Run run = begin();
  std::error_code error;
  fs::path folder = PrivateFolder::folder(ai_.paths().environment, packsFolderName, error);
  if (error) return fail(run, error.message());
  // The pack may be ready after the session was deleted; the guarded pointer is null then, where a
  // plain `this` would dangle.
  QPointer<AskAISession> self(this);
  const TimeZone timeZone = ai_.hooks().timeZone();
  // Hide sensitive info covers what Ask AI sends as it covers every engine's prompt.
  const bool hide = ai_.state().preferences().ai.autoRedact;
  ai_.sendToAgent().makePack(
      image_, scale_, context_, instructions_, folder, hide,
      [self, run, question, timeZone](SendToAgentService::PackResult result) {
        if (auto* sentence = std::get_if<std::string>(&result)) {
          if (self) self->fail(run, *sentence);
          return;
        }
        const auto& pack = std::get<SendToAgentService::PackFolder>(result);
        // read() hasn't been given its clean-up yet, so a run that was stopped while the pack was
        // written has to remove the folder here.
        if (!self || !self->isCurrent(run)) return removePack(pack.folder);
        self->packMade(run, question, pack.folder,
                       pack.pack.markdown(std::nullopt, "the attached image", false, timeZone));
      });
}

void AskAISession::packMade(Run run, const std::string& question, const fs::path& pack, std::string context) {
  // Decoding and shrinking a large screenshot takes a while: not on the GUI thread.
  Background::run(
      Background::pool(), this,
      [pack](const Background::Token& token) {
        // Only the path is captured, by copy, so this work touches no member of the session.
        std::optional<sibra::AIImage> image = packImage(pack);
        if (token.stopRequested()) removePack(pack);  // the session is gone
        return image;
      },
      [this, run, question, pack, context = std::move(context)](std::optional<sibra::AIImage> image) {
        // A stop during the shrinking leaves the session alive but the run no longer current.
        if (!isCurrent(run)) return removePack(pack);
        sibra::AIRequest request;
        request.instructions = "";
        request.prompt = AskAIPrompt::make(question, context);
        request.image = std::move(image);
        request.format = sibra::AIFormat::text();
        request.maxOutputTokens = maxOutputTokens;
        // From here the clean-up passed to read() does the removal; it copies the path because
        // this callback is gone by the time the answer ends.
        read(run, ai_.sibraAI().stream(request), [pack] { removePack(pack); });
      });
}

}  // namespace pictrove
