/*
 * Sends one fixed prompt to the AI engine as a streamed text request and words the lines shown
 * around the answer. The run's state and the reading of the stream come from the base class.
 */
#include "App/AI/ExplainErrorSession.h"

#include "Core/AI/ExplainError.h"
#include "SibraKit/SibraAI/SibraAI.h"

namespace pictrove {

ExplainErrorSession::ExplainErrorSession(std::string text, std::string prompt, sibra::SibraAI& ai)
    : text_(std::move(text)), prompt_(std::move(prompt)), ai_(ai) {}

void ExplainErrorSession::explain() {
  // A call during a run is dropped, not queued.
  if (isBusy()) return;
  const Run run = begin();
  sibra::AIRequest request;
  request.instructions = std::string(ExplainError::instructions);
  // Only the prompt is sent; text_ may still hold what the prompt hides.
  request.prompt = prompt_;
  request.format = sibra::AIFormat::text();
  request.maxOutputTokens = maxOutputTokens;
  read(run, ai_.stream(request));
}

QString ExplainErrorSession::disclosure() const {
  const sibra::AIEngine& engine = ai_.engine();
  // An engine that names no recipient is taken to run on this computer.
  if (auto recipient = engine.recipient())
    return tr("Sends the text to %1 through %2, with emails, keys and card numbers removed.")
        .arg(QString::fromStdString(*recipient), QString::fromStdString(engine.title()));
  return tr("The local model explains it on this computer. Nothing leaves it.");
}

QString ExplainErrorSession::placeholder() const {
  if (isExplaining()) return tr("Asking %1…").arg(QString::fromStdString(ai_.engine().title()));
  return QString();
}

}  // namespace pictrove
