/*
 * Shows a translation of one text and lets it be copied. The constructor builds the widgets, draws
 * the waiting state with refresh() and calls start(), which detects the language, finds a route
 * and translates on the background pool. The answer comes back through finish(), which stores it,
 * refreshes and emits settled(). What is shown and what can be copied follow from the detected,
 * translated and problem members, so those are set before refresh() runs. show() keeps the list of
 * open windows and clears out closed ones.
 */
#include "App/AI/TranslationWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/AI/OnDeviceProviders.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

// The pointers become null when a window is destroyed elsewhere, so the list may hold nulls until
// show() next prunes it.
std::vector<QPointer<TranslationWindow>>& openWindows() {
  static std::vector<QPointer<TranslationWindow>> list;
  return list;
}

// The colour is resolved when this is called; a style sheet built from it keeps that value until
// it is set again.
QString colored(const AdaptiveColor& color) { return QStringLiteral("color: %1;").arg(color.current().name()); }

}  // namespace

// The text and target parameters are moved from in the initializer list, so the body must use
// sourceText_ and target_.
TranslationWindow::TranslationWindow(std::string text, std::string target, const std::string& title,
                                     Translator translator, std::function<void(const std::string&)> copy,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      sourceText_(std::move(text)),
      target_(std::move(target)),
      translator_(std::move(translator)),
      copyToClipboard_(std::move(copy)) {
  setWindowTitle(tr("Translate %1").arg(QString::fromStdString(title)));
  CloseKeys::install(*this);
  setMinimumSize(420, 320);
  resize(560, 440);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, MakerPalette::paper.current());
  setPalette(colours);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  const QString targetName = QString::fromStdString(OnDeviceProviders::languageName(target_));
  headline_ = new QLabel(tr("Translated into %1").arg(targetName));
  QFont bold = headline_->font();
  bold.setBold(true);
  headline_->setFont(bold);
  headline_->setStyleSheet(colored(MakerPalette::ink));
  layout->addWidget(headline_);

  area_ = new QPlainTextEdit;
  area_->setReadOnly(true);
  layout->addWidget(area_, 1);

  note_ = new QLabel(tr("The text is already in %1. Change the language in Settings, AI.").arg(targetName));
  note_->setWordWrap(true);
  note_->setStyleSheet(colored(MakerPalette::muted));
  layout->addWidget(note_);
  problemLine_ = new QLabel;
  problemLine_->setWordWrap(true);
  problemLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problemLine_->setStyleSheet(colored(MakerPalette::warning));
  layout->addWidget(problemLine_);

  originalToggle_ = new QToolButton;
  originalToggle_->setText(tr("Original text"));
  originalToggle_->setCheckable(true);
  originalToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  originalToggle_->setArrowType(Qt::RightArrow);
  originalToggle_->setAutoRaise(true);
  layout->addWidget(originalToggle_);
  original_ = new QPlainTextEdit(QString::fromStdString(sourceText_));
  original_->setReadOnly(true);
  original_->setMaximumHeight(120);
  original_->setVisible(false);
  layout->addWidget(original_);
  // The original starts hidden, matching the unchecked button and its right arrow; arrow and
  // visibility change together here.
  connect(originalToggle_, &QToolButton::toggled, this, [this](bool open) {
    originalToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    original_->setVisible(open);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  copyOriginal_ = new QPushButton(tr("Copy Original"));
  copy_ = new QPushButton(tr("Copy"));
  copy_->setDefault(true);
  buttons->addWidget(copyOriginal_);
  buttons->addWidget(copy_);
  layout->addLayout(buttons);
  connect(copyOriginal_, &QPushButton::clicked, this, [this] { copyText(sourceText_); });
  // Text already in the target language has no translation, so the source is copied. Otherwise
  // nothing happens until a translation exists.
  connect(copy_, &QPushButton::clicked, this, [this] {
    if (alreadyInTarget()) copyText(sourceText_);
    else if (translated_) copyText(*translated_);
  });
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")), this);
  // Going through the button keeps the shortcut under the same rule: while Copy is disabled, the
  // keys do nothing.
  connect(shortcut, &QShortcut::activated, this, [this] {
    if (copy_->isEnabled()) copy_->click();
  });

  // Drawn before the work starts, so the window opens with the waiting text, Copy disabled and
  // both the note and the problem line hidden.
  refresh();
  start();
}

// Base languages are compared, so regional variants of one language count as the same. False until
// a language has been detected.
bool TranslationWindow::alreadyInTarget() const {
  return detected_ && TranslationPairs::baseLanguage(*detected_) == TranslationPairs::baseLanguage(target_);
}

void TranslationWindow::start() {
  struct Outcome {
    std::optional<std::string> detected, translated, problem;
  };
  // The work gets copies of the text, target and translator and doesn't touch the window's
  // members; only the second function, which takes the outcome, uses them.
  Background::run(
      Background::pool(), this,
      [text = sourceText_, target = target_, translator = translator_] {
    const std::vector<TranslationPair> pairs = translator.installedPairs();
    std::optional<std::string> detected = LanguageDetector::detect(text, target, pairs);
    std::optional<std::string> translated, problem;
    // The same test as alreadyInTarget(), repeated on the copies because detected_ isn't set yet.
    // When it holds, both translated and problem stay empty.
    const bool same = detected && TranslationPairs::baseLanguage(*detected) == TranslationPairs::baseLanguage(target);
    // Past this point exactly one of translated and problem gets set: no detected language, no
    // route and a failed translation each give a problem, and success gives the text.
    if (!same) {
      const QString into = QString::fromStdString(OnDeviceProviders::languageName(target));
      std::vector<TranslationPair> route;
      // The route is a list of pairs, so a translation may pass through several installed pairs;
      // an empty one means the target can't be reached.
      if (detected) route = TranslationPairs::route(pairs, *detected, target);
      if (!detected) {
        problem = tr("Couldn't tell which language this text is in, so translating it into %1 isn't supported yet.")
                      .arg(into)
                      .toStdString();
      } else if (route.empty()) {
        problem = tr("Translating %1 into %2 isn't supported yet.")
                      .arg(QString::fromStdString(OnDeviceProviders::languageName(*detected)), into)
                      .toStdString();
      } else {
        auto result = translator.translate(text, route);
        if (auto* done = std::get_if<std::string>(&result)) translated = std::move(*done);
        else
          problem = tr("Couldn't translate this text: %1")
                        .arg(QString::fromStdString(std::get<Translator::Failure>(result).description))
                        .toStdString();
      }
    }
    return Outcome{detected, translated, problem};
      },
      [this](Outcome outcome) {
        finish(std::move(outcome.detected), std::move(outcome.translated), std::move(outcome.problem));
      });
}

void TranslationWindow::finish(std::optional<std::string> detected, std::optional<std::string> translated,
                               std::optional<std::string> problem) {
  detected_ = std::move(detected);
  translated_ = std::move(translated);
  problem_ = std::move(problem);
  // Set before refresh(), which would otherwise go on showing the waiting text after a failure.
  // The signal comes last, so its listeners find the members and widgets up to date.
  settled_ = true;
  refresh();
  Q_EMIT settled();
}

// Derives every changing widget from the members, so it can be called at any time. For example, a
// failed translation gives "No translation" in the muted colour, the problem line visible and Copy
// disabled.
void TranslationWindow::refresh() {
  const bool same = alreadyInTarget();
  // Once it has ended without a translation, the area stops saying it is
  // still translating; the problem line beneath says why.
  QString shown = settled_ ? tr("No translation") : tr("Translating\u2026");
  const AdaptiveColor* colour = &MakerPalette::muted;
  // The source text takes precedence over a translation, in the same order as the Copy button's
  // handler.
  if (same) shown = QString::fromStdString(sourceText_), colour = &MakerPalette::ink;
  else if (translated_) shown = QString::fromStdString(*translated_), colour = &MakerPalette::ink;
  area_->setPlainText(shown);
  area_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 8px; padding: 10px; %2 }")
                           .arg(MakerPalette::raised.current().name(), colored(*colour)));
  note_->setVisible(same);
  problemLine_->setVisible(problem_.has_value());
  problemLine_->setText(QString::fromStdString(problem_.value_or("")));
  // Must allow the same cases as the Copy handler, since the shortcut relies on this state too.
  copy_->setEnabled(same || translated_.has_value());
}

QString TranslationWindow::areaText() const { return area_->toPlainText(); }

void TranslationWindow::copyText(const std::string& text) {
  // An empty text leaves the clipboard as it was, and a missing copy function is tolerated.
  if (text.empty() || !copyToClipboard_) return;
  copyToClipboard_(text);
}

TranslationWindow* TranslationWindow::show(std::string text, std::string target, const std::string& title,
                                           Translator translator, std::function<void(const std::string&)> copy) {
  auto& list = openWindows();
  // Windows are made without a parent, so this is where hidden ones are freed. With one visible,
  // one hidden and one destroyed, the hidden one is scheduled for deletion and only the visible
  // one stays listed.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const QPointer<TranslationWindow>& w) {
                              // Deletion waits for the event loop, so a window whose own code is
                              // still running isn't destroyed under it.
                              if (w && !w->isVisible()) w->deleteLater();
                              return !w || !w->isVisible();
                            }),
             list.end());
  auto* window = new TranslationWindow(std::move(text), std::move(target), title, std::move(translator),
                                       std::move(copy));
  list.push_back(window);
  // The static show() hides the inherited one, so the base class has to be named.
  window->QWidget::show();
  window->raise();
  window->activateWindow();
  return window;
}

// May include null or hidden windows, so callers must check each pointer.
const std::vector<QPointer<TranslationWindow>>& TranslationWindow::windows() { return openWindows(); }

}  // namespace pictrove
