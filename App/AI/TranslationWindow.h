#pragma once
// A window that translates the text read from a capture into one language
// on this computer: the text's language is detected, the installed mode from
// it into the target runs away from the main thread, and the result can be
// copied. Text already in the target language is shown as it is.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "App/AI/Translator.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace pictrove {

class TranslationWindow final : public QWidget {
  Q_OBJECT

 public:
  // `copy` puts a text on the clipboard.
  TranslationWindow(std::string text, std::string target, const std::string& title, Translator translator,
                    std::function<void(const std::string&)> copy, QWidget* parent = nullptr);

  // Opens a new window for every call; closed ones are dropped from the list at the next.
  static TranslationWindow* show(std::string text, std::string target, const std::string& title,
                                 Translator translator, std::function<void(const std::string&)> copy);
  static const std::vector<QPointer<TranslationWindow>>& windows();

  const std::optional<std::string>& detected() const { return detected_; }
  bool alreadyInTarget() const;
  const std::optional<std::string>& translated() const { return translated_; }
  const std::optional<std::string>& problem() const { return problem_; }
  // What the translation area shows.
  QString areaText() const;
  QPushButton* copyButton() const { return copy_; }
  QPushButton* copyOriginalButton() const { return copyOriginal_; }
  QToolButton* originalToggle() const { return originalToggle_; }

 Q_SIGNALS:
  // The detection, and the translation when one was needed, have ended.
  void settled();

 private:
  void start();
  void finish(std::optional<std::string> detected, std::optional<std::string> translated,
              std::optional<std::string> problem);
  void refresh();
  void copyText(const std::string& text);

  std::string sourceText_;
  std::string target_;
  Translator translator_;
  std::function<void(const std::string&)> copyToClipboard_;
  std::optional<std::string> detected_;
  std::optional<std::string> translated_;
  std::optional<std::string> problem_;
  bool settled_ = false;

  QLabel* headline_ = nullptr;
  QPlainTextEdit* area_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* problemLine_ = nullptr;
  QToolButton* originalToggle_ = nullptr;
  QPlainTextEdit* original_ = nullptr;
  QPushButton* copyOriginal_ = nullptr;
  QPushButton* copy_ = nullptr;
};

}  // namespace pictrove
