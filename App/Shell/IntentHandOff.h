#pragma once
// `Pictrove --intent <method>` while an instance runs: the intent goes to it
// on the session bus and its answer becomes this process's exit.
#include <chrono>
#include <optional>
#include <string>

#include <QDBusConnection>

#include "Intents/AppIntent.h"

namespace pictrove {

struct IntentHandOffOutcome {
  int status = 0;
  // What to print on the error stream; empty when the intent was done.
  std::string sentence;
};

// None when nothing holds Pictrove's name on `bus`. The answer is waited for
// up to `wait`; one that doesn't come, or a holder that isn't Pictrove,
// gives status 1 and a sentence saying so.
std::optional<IntentHandOffOutcome> handIntentToRunningInstance(const QDBusConnection& bus, const AppIntent& intent,
                                                                std::chrono::milliseconds wait);

}  // namespace pictrove
