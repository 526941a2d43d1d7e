#pragma once
// One Ask AI window's question about one screenshot. Each Ask writes a
// context pack into a private temporary folder, sends the question, the
// pack's context and the screenshot made small to the chosen engine, and
// removes the pack when the answer ends, however it ends.
#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include "App/AI/AnswerSession.h"
#include "Core/SendToAgent/AnnotationInstructions.h"
#include "Core/SendToAgent/CaptureContext.h"

namespace pictrove {

class AIController;

class AskAISession final : public AnswerSession {
  Q_OBJECT

 public:
  // The longest side of the image an engine gets, in pixels.
  static constexpr int maxImagePixels = 1568;
  static constexpr int maxOutputTokens = 2048;
  // The folder inside the private temporary folder that holds the packs.
  static constexpr const char* packsFolderName = "Pictrove Ask AI";

  AskAISession(AIController& ai, QImage image, double scale, std::optional<CaptureContext> context,
               std::optional<AnnotationInstructions> instructions, std::string title);

  AIController& ai() const { return ai_; }
  const QImage& image() const { return image_; }
  double scale() const { return scale_; }
  const std::string& title() const { return title_; }

  const std::string& question() const { return question_; }
  void setQuestion(std::string question);
  bool isAsking() const { return isBusy(); }

  // Sends the trimmed question; nothing when it is empty or a request runs.
  void ask();
  // Why the chosen engine can't answer now; none when it can (or will once
  // the person agrees).
  std::optional<std::string> engineProblem() const;
  // The line saying where the question goes.
  QString disclosure() const;
  // The answer area's text while there is no answer.
  QString placeholder() const;

 Q_SIGNALS:
  void questionChanged();

 private:
  void packMade(Run run, const std::string& question, const std::filesystem::path& pack, std::string context);

  AIController& ai_;
  QImage image_;
  double scale_;
  std::optional<CaptureContext> context_;
  std::optional<AnnotationInstructions> instructions_;
  std::string title_;
  std::string question_;
};

}  // namespace pictrove
