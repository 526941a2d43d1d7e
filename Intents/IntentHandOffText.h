#pragma once
// What a program that hands an intent to the running Pictrove (the key
// bindings' forwarder, `Pictrove --intent`) says when no answer comes.
#include <string>
#include <string_view>

namespace pictrove::IntentHandOff {

// How long the answer is waited for. A flow may wait for the person, but a
// stuck instance mustn't gather a waiting caller for every press.
inline constexpr int waitMilliseconds = 60000;

inline std::string unanswered(int waitedMilliseconds) {
  return "Pictrove didn't answer within " + std::to_string((waitedMilliseconds + 999) / 1000) +
         " seconds: it may be stuck, or another program holds its name on the session bus.";
}

inline constexpr std::string_view notPictrove =
    "Another program holds Pictrove's name on the session bus, so nothing was done.";

}  // namespace pictrove::IntentHandOff
