#pragma once
// The local engine: a model server on this computer speaking the Ollama HTTP
// API. Its address must be a loopback one and is never reached through a
// proxy; nothing leaves the computer.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "SibraKit/SibraAI/AIRequest.h"
#include "SibraKit/SibraAI/AIUnavailableReason.h"
#include "SibraKit/SibraAI/Cancellation.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra::LocalModel {

inline constexpr const char* defaultAddress = "http://127.0.0.1:11434";
// The defaults key of the server's address.
inline constexpr const char* addressKey = "sibraAI.localModelAddress";

// "http" or "https" to 127.0.0.0/8, ::1 or localhost, with no path beyond "/".
bool isLoopback(std::string_view address);

// The server's readiness now: no answer is the model being off, an answer
// without any model is the model not ready. `model`, when given, gets the
// model a request would use.
AIAvailability probe(const std::string& address, Cancellation& cancellation,
                     std::optional<std::string>* model = nullptr);

// The prompt for a model that can't look at images: the lines read from the
// image appended, "(no text found)" for none; unchanged when the image can't
// be decoded.
AIOutcome<std::string> promptWithImageText(const AIRequest& request);

// Answers one request, calling `piece` with each new part of the answer.
// Blocks until the answer is complete, fails or is cancelled; a line longer
// than mostLineBytes is no answer of a model.
// With `knownModel` (the last probe's) the server isn't asked for its models
// first, unless it no longer has that one.
inline constexpr std::size_t mostLineBytes = std::size_t(8) << 20;
AIOutcome<std::monostate> stream(const std::string& address, const AIRequest& request, Cancellation& cancellation,
                                 const std::function<void(const std::string&)>& piece,
                                 const std::optional<std::string>& knownModel = std::nullopt);

// The last probe's answer at once, renewed off the caller's thread.
class Availability {
 public:
  explicit Availability(std::string address);
  ~Availability();

  const std::string& address() const { return address_; }
  // The last answer; starts a new probe when the last is older than a moment.
  AIAvailability current();
  // Probes now and waits for the answer.
  AIAvailability renew();
  // Whether a probe has answered yet; before that `current` is only a guess.
  bool known() const;
  // The first probe's answer, waiting for the one under way (or making one):
  // off the main thread.
  AIAvailability settled();
  // The model the last probe found.
  std::optional<std::string> model() const;
  // Called on the probing thread when an answer differs from the last.
  void setOnChange(std::function<void()> onChange);

 struct Shared;

 private:
  std::string address_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace sibra::LocalModel
