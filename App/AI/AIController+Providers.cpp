/*
 * Finds out which on-device providers can work and answers from that whether a feature can run
 * and, if not, why. A refresh gathers the answers on a background thread and merges them into
 * availability_ back on the controller's thread; canRun and problem read that map without waiting,
 * so they may answer from the state before the latest refresh.
 */
#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "App/AI/AIController.h"
#include "App/AI/OnDeviceProviders.h"
#include "App/Shell/AppState.h"
#include "Core/AI/AIRouter.h"
#include "Background/Background.h"

namespace pictrove {

void AIController::refreshAvailability(std::function<void()> done) {
  load();
  // One not made yet reads its keys when it is.
  if (sibraAI_) sibraAI_->refresh();
  const std::string target =
      state_.preferences().ai.translationTarget(OnDeviceProviders::preferredLanguages());
  // With two refreshes under way, numbered 4 and 5, the result of 4 is dropped because refreshes_
  // is already 5; the callbacks of both stay in refreshesDone_ until 5 arrives.
  const std::uint64_t refresh = ++refreshes_;
  if (done) refreshesDone_.push_back(std::move(done));
  // Copied here, on the controller's thread, so that the background work touches no member that
  // may change or go away meanwhile.
  std::function<ProviderAvailability()> speech = speechAvailability;
  Translator reader = translator;
  struct Found {
    ProviderAvailabilityMap answers;
    std::vector<std::string> targets;
  };
  Background::run(
      Background::pool(), this,
      [target, speech, reader] {
    ProviderAvailabilityMap answers;
    answers[AIProviderID::vision] = OnDeviceProviders::vision();
    answers[AIProviderID::speech] =
        speech ? speech() : ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac());
    std::vector<TranslationPair> pairs = reader.installedPairs();
    answers[AIProviderID::translation] = OnDeviceProviders::translation(pairs, target);
    return Found{std::move(answers), TranslationPairs::targets(pairs)};
      },
      [this, refresh](Found found) {
        // An older refresh that ends late changes nothing, and its caller
        // waits for the newer answers.
        if (refresh != refreshes_) return;
        // Merged over the old map, so a provider this refresh didn't ask about keeps its entry.
        // The comparison has to come before the moves below, which replace the old values.
        ProviderAvailabilityMap next = availability_;
        for (const auto& [id, answer] : found.answers) next[id] = answer;
        const bool changed = next != availability_ || found.targets != translationTargets_;
        availability_ = std::move(next);
        translationTargets_ = std::move(found.targets);
        if (changed) Q_EMIT availabilityChanged();
        // The list is emptied before the callbacks run: one that asks for another refresh adds to
        // the fresh list, not to the one being walked.
        for (auto& done : std::exchange(refreshesDone_, {})) done();
      });
}

bool AIController::canRun(AIFeature feature) const {
  load();
  return AIRouter::canRun(feature, state_.preferences().ai, availability_);
}

// Gives the sentence for the first obstacle found, or nothing when there is none. Smart names need
// a usable engine as well as the on-device actions checked below.
std::optional<std::string> AIController::problem(AIFeature feature) const {
  load();
  if (feature == AIFeature::smartNames) {
    const sibra::AIRoute route = engines().route();
    if (route.kind == sibra::AIRoute::Kind::off) return tr("Pick an AI engine in Settings, AI.").toStdString();
    if (route.kind == sibra::AIRoute::Kind::unavailable && route.reason) return route.reason->message();
  }
  // Each action needs one usable provider, whichever it is. If none is usable, the first provider
  // offering the action supplies the reason: its known answer, or "Checking" while it has none.
  // That is the case for speech until the first refresh ends, as the constructor gives it no
  // entry.
  for (AIAction action : actions(feature)) {
    std::optional<AIProviderID> first;
    bool usable = false;
    for (const auto& entry : EnumTraits<AIProviderID>::cases) {
      const AIProviderID id = entry.value;
      const auto offered = pictrove::actions(id);
      if (std::find(offered.begin(), offered.end(), action) == offered.end()) continue;
      if (!first) first = id;
      auto known = availability_.find(id);
      if (known != availability_.end() && known->second.isUsable()) usable = true;
    }
    if (!first) return tr("No provider on this computer.").toStdString();
    if (usable) continue;
    auto known = availability_.find(*first);
    if (known != availability_.end()) return known->second.message();
    return tr("Checking %1\u2026").arg(QString::fromUtf8(std::string(title(*first)).c_str())).toStdString();
  }
  return std::nullopt;
}

}  // namespace pictrove
