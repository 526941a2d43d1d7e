/*
 * Builds the AI tab and keeps it in step with two sources: the stored preferences and the live
 * state of the AI controller and its engine. Controls write preferences, while captions and
 * visibility come from closures that read both sources. Controller and engine state isn't a
 * preference, so their signals trigger the redraws, with availability going through
 * refreshProviders to update the status labels and the language list as well. The constructor
 * connects those signals before it asks for a new availability check.
 */
#include "App/Settings/AISettingsView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include "App/AI/AIController.h"
#include "App/AI/OnDeviceProviders.h"
#include "App/Shell/ClipboardContents.h"
#include "SibraKit/SibraAI/SibraAISettingsSection.h"

namespace pictrove {

namespace {
// 65,536 bytes, passed to the clipboard read as its limit.
constexpr qsizetype pastedKeyLimit = 64 * 1024;
}  // namespace

// The controller and the clipboard are borrowed: closures keep a reference to one and a pointer to
// the other, so both must outlive the tab.
AISettingsView::AISettingsView(AppState& state, DesktopBackend& desktop, AIController& ai,
                               ClipboardContents* clipboard)
    : SettingsForm(state, desktop), ai_(ai) {
  QFormLayout* intro = section(QString());
  caption(intro, tr("On this computer unless you pick otherwise"), MakerPalette::ink);
  caption(intro,
          tr("Text recognition, speech to text and translation run on this computer. Nothing is uploaded. Each "
             "feature stays off until you turn it on. Smart names, Ask AI and Explain This Error use the AI engine "
             "you pick below: a local model stays on this computer, while your own key or a command line tool "
             "sends what you ask about to its company, only after you allow it."),
          MakerPalette::body);

  QFormLayout* features = section(tr("Features"));
  for (const auto& entry : EnumTraits<AIFeature>::cases) {
    const AIFeature feature = entry.value;
    toggle(features, tr(std::string(title(feature)).c_str()),
           [feature](CapturePreferences& p) -> bool& {
             // Maps the feature to its own field by reference, so the toggle can read and write
             // it.
             switch (feature) {
               case AIFeature::copyText: return p.ai.copyText;
               case AIFeature::autoRedact: return p.ai.autoRedact;
               case AIFeature::smartNames: return p.ai.smartNames;
               case AIFeature::captions: return p.ai.captions;
               case AIFeature::translate: return p.ai.translate;
               case AIFeature::search: return p.ai.search;
             }
             // Reached only by a value without a case above, as a reference has to be returned.
             // Give a new AIFeature its own case, or its switch would drive copyText.
             return p.ai.copyText;
           });
    caption(features, tr(std::string(detail(feature)).c_str()));
    // Only a switched-on feature shows why it can't run.
    QLabel* problem = caption(
        features,
        [&ai, feature](const CapturePreferences& p) {
          // A feature that is off isn't asked for its problem, and no problem gives an empty text.
          auto why = p.ai.isOn(feature) ? ai.problem(feature) : std::nullopt;
          return QString::fromStdString(why.value_or(""));
        },
        MakerPalette::warning);
    // Uses the same condition as the text above, so the label takes no part in the form while it
    // has nothing to say. Keep the two in step.
    showWhen(features, problem, [&ai, feature](const CapturePreferences& p) {
      return p.ai.isOn(feature) && ai.problem(feature).has_value();
    });
  }

  QFormLayout* options = section(tr("Options"));
  QComboBox* captionFile = picker<CaptionFormat>(options, tr("Caption file"),
                                                 [](CapturePreferences& p) -> CaptionFormat& { return p.ai.captionFormat; },
                                                 {{CaptionFormat::vtt, tr("WebVTT (.vtt)")},
                                                  {CaptionFormat::srt, tr("SubRip (.srt)")}});
  enableWhen(captionFile, [](const CapturePreferences& p) { return p.ai.captions; });
  // Left empty here; fillLanguages supplies the entries, which depend on what the controller can
  // translate into.
  translateInto_ = new QComboBox;
  options->addRow(tr("Translate into"), translateInto_);
  enableWhen(translateInto_, [](const CapturePreferences& p) { return p.ai.translate; });
  // activated fires on a user's choice and not when code sets the index, so refilling the list
  // never writes a preference.
  connect(translateInto_, &QComboBox::activated, this, [this](int index) {
    const QString code = translateInto_->itemData(index).toString();
    std::optional<std::string> language;
    // The "System language" entry carries an empty code, which is stored as no choice at all.
    if (!code.isEmpty()) language = code.toStdString();
    if (preferences().ai.translationLanguage == language) return;
    change([&](CapturePreferences& p) { p.ai.translationLanguage = language; });
    // Asked after the change, so the check runs with the new language already stored.
    ai_.refreshAvailability();
  });

  QFormLayout* onDevice = section(tr("On this computer"));
  for (const auto& entry : EnumTraits<AIProviderID>::cases) {
    const AIProviderID id = entry.value;
    auto* status = new QLabel;
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps each label with its provider's id, so refreshProviders can update the text later.
    providerRows_.push_back({id, status});
    onDevice->addRow(tr(std::string(title(id)).c_str()), status);
  }

  // The library's section draws its own "AI" header.
  QFormLayout* engine = section(QString());
  // Stays an empty function when there is no clipboard.
  sibra::SibraAISettingsSection::PasteText paste;
  if (clipboard != nullptr)
    paste = [clipboard](QObject* owner, std::function<void(QString)> then) {
      // A key is a line: another program's endless copy is left at the limit.
      clipboard->bytes("text/plain", pastedKeyLimit, owner, [then = std::move(then)](ClipboardReader::Bytes read) {
        // The read may hold something other than bytes, in which case get_if gives null. `then` is
        // called either way, with an empty string when there are no bytes.
        auto* bytes = std::get_if<QByteArray>(&read);
        then(bytes != nullptr ? QString::fromUtf8(*bytes) : QString());
      });
    };
  engineSection_ = new sibra::SibraAISettingsSection(ai.sibraAI(), std::move(paste));
  engine->addRow(engineSection_);

  QFormLayout* withEngine = section(tr("With the AI engine"));
  toggle(withEngine, tr("Ask AI about a screenshot"), [](CapturePreferences& p) -> bool& { return p.ai.askAI; });
  caption(withEngine, tr("Ask a question about a capture from Quick Access, the editor or the tray menu. Nothing is "
                         "sent until you press Ask."));
  toggle(withEngine, tr("Explain This Error"), [](CapturePreferences& p) -> bool& { return p.ai.explainErrors; });
  caption(withEngine, tr("Box an error dialog, log or stack trace with its shortcut or from the command palette. The text is read on "
                         "this computer, then the engine explains the likely cause and fix."));
  QLabel* engineProblem = caption(
      withEngine,
      [&ai](const CapturePreferences&) {
        // Gives a text for any route, since the condition below decides whether it is seen. An
        // unavailable route shows its own reason if it has one; otherwise the general hint is
        // used.
        const sibra::AIRoute route = ai.sibraAI().route();
        if (route.kind == sibra::AIRoute::Kind::unavailable && route.reason)
          return QString::fromStdString(route.reason->message());
        return tr("Pick an AI engine in Settings, AI.");
      },
      MakerPalette::warning);
  // Needs both halves: with Ask AI on and the route off the warning shows, but with both features
  // off it stays hidden whatever the route.
  showWhen(withEngine, engineProblem, [&ai](const CapturePreferences& p) {
    const auto kind = ai.sibraAI().route().kind;
    return (p.ai.askAI || p.ai.explainErrors) &&
           (kind == sibra::AIRoute::Kind::unavailable || kind == sibra::AIRoute::Kind::off);
  });

  QFormLayout* last = section(tr("Last problem"));
  lastProblem_ = caption(
      last, [&ai](const CapturePreferences&) { return QString::fromStdString(ai.lastProblem().value_or("")); },
      MakerPalette::warning);
  // Lets the user select the message with the mouse and copy it.
  lastProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  showSectionWhen(last, [&ai](const CapturePreferences&) { return ai.lastProblem().has_value(); });

  // Connected before refreshAvailability is called at the end, so an answer that arrives straight
  // away isn't missed.
  connect(&ai, &AIController::availabilityChanged, this, [this] { refreshProviders(); });
  connect(&ai, &AIController::lastProblemChanged, this, [this] { redraw(); });
  connect(&ai.sibraAI(), &sibra::SibraAI::routeChanged, this, [this] { redraw(); });
  follow([this](const CapturePreferences&) { fillLanguages(); });
  // Shows what is already known, with "Checking" for the rest, before the new check is started.
  refreshProviders();
  ai.refreshAvailability();
}

// A provider missing from the map hasn't been checked yet, which is kept apart from one that was
// checked and can't be used.
void AISettingsView::refreshProviders() {
  const ProviderAvailabilityMap& availability = ai_.availability();
  for (const auto& [id, label] : providerRows_) {
    auto known = availability.find(id);
    if (known == availability.end()) {
      label->setText(tr("Checking\u2026"));
      label->setStyleSheet(QStringLiteral("color: %1;").arg(MakerPalette::muted.current().name()));
      continue;
    }
    const bool usable = known->second.isUsable();
    label->setText(QString::fromStdString((usable ? "\u2713 " : "\u2715 ") + known->second.message()));
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg((usable ? MakerPalette::body : MakerPalette::warning).current().name()));
  }
  fillLanguages();
  // The features' problem captions read the controller too, so they are redrawn along with the
  // labels.
  redraw();
}

void AISettingsView::fillLanguages() {
  const std::vector<std::string> preferred = OnDeviceProviders::preferredLanguages();
  // Works on a copy with the choice cleared, so the first entry names the language that applies
  // when nothing is picked, even while another one is. The stored preferences stay untouched.
  AIPreferences noChoice = preferences().ai;
  noChoice.translationLanguage.reset();
  const QString system = QString::fromStdString(OnDeviceProviders::languageName(noChoice.translationTarget(preferred)));
  std::vector<std::pair<QString, QString>> languages;
  for (const std::string& code : ai_.translationTargets())
    languages.emplace_back(QString::fromStdString(OnDeviceProviders::languageName(code)), QString::fromStdString(code));
  // Pairs sort by display name first and by code on equal names. The system entry is added
  // separately, so it stays on top.
  std::sort(languages.begin(), languages.end());
  // clear and addItem change the current index; the blocker keeps the box's signals silent until
  // this method returns.
  QSignalBlocker block(translateInto_);
  translateInto_->clear();
  translateInto_->addItem(tr("System language (%1)").arg(system), QString());
  for (const auto& [name, code] : languages) translateInto_->addItem(name, code);
  const auto& chosen = preferences().ai.translationLanguage;
  // No choice, or an empty one, selects entry 0. With System, French and German listed, a stored
  // "de" gives 2, and a code that isn't listed gives -1.
  int index = chosen && !chosen->empty() ? translateInto_->findData(QString::fromStdString(*chosen)) : 0;
  // A negative index can come only from findData, so `chosen` is known to hold a value here. With
  // three entries listed, the added one gets index 4 - 1 = 3.
  if (index < 0) {
    // A stored language no mode translates into still shows as chosen.
    translateInto_->addItem(QString::fromStdString(OnDeviceProviders::languageName(*chosen)),
                            QString::fromStdString(*chosen));
    index = translateInto_->count() - 1;
  }
  translateInto_->setCurrentIndex(index);
}

}  // namespace pictrove
