#pragma once
// One Explain This Error window's request: the error text read from the
// screen, its prompt with sensitive text hidden, and the engine library that
// answers. Trying again sends the same prompt; the screen is not read again.
#include <string>

#include "App/AI/AnswerSession.h"

namespace sibra {
class SibraAI;
}

namespace pictrove {

class ExplainErrorSession final : public AnswerSession {
  Q_OBJECT

 public:
  static constexpr int maxOutputTokens = 700;

  ExplainErrorSession(std::string text, std::string prompt, sibra::SibraAI& ai);

  // As read from the area, before anything was hidden.
  const std::string& text() const { return text_; }
  const std::string& prompt() const { return prompt_; }
  bool isExplaining() const { return isBusy(); }

  // Starts a request unless one runs.
  void explain();
  QString disclosure() const;
  QString placeholder() const;

 private:
  std::string text_;
  std::string prompt_;
  sibra::SibraAI& ai_;
};

}  // namespace pictrove
