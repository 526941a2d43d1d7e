/*
 * Talks to a model server on this computer and keeps track of whether it is ready. `probe` and
 * `stream` both refuse an address that `isLoopback` rejects before anything is sent. `stream`
 * settles on a model, fits an image to what that model can do, then cuts the reply into lines of
 * JSON and hands on their text. `Availability` remembers the last probe in a `Shared` state that
 * background probes hold as well, so they can finish after their owner is gone.
 */
#include "SibraKit/SibraAI/LocalModel.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "Background/Background.h"
#include "Core/Base/Base64.h"
#include "Imaging/TextReader.h"
#include "SibraKit/SibraAI/AIImageCoding.h"
#include "SibraKit/SibraAI/CloudRequest.h"
#include "SibraKit/SibraAI/HttpSender.h"

namespace sibra::LocalModel {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Plain http is allowed here since the address stays on this computer, where a server also accepts
// or refuses a connection quickly, hence the short connect limit.
HttpSender localSender() {
  HttpSenderOptions options;
  options.protocols = "http,https";
  options.useProxy = false;
  options.connectTimeoutSeconds = 3;
  return HttpSender(options);
}

std::string base(const std::string& address) {
  std::string b = address;
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

AIFailure refused() {
  return PassedError{"The local model's address must be on this computer (127.0.0.1, ::1 or localhost)."};
}

AIOutcome<json> getJSON(const std::string& address, const std::string& method, const std::string& path,
                        const std::optional<json>& body, int timeout, Cancellation& cancellation) {
  HttpRequest r;
  r.method = method;
  r.url = base(address) + path;
  r.timeoutSeconds = timeout;
  if (body) {
    r.headers.emplace_back("Content-Type", "application/json");
    // The replace handler turns invalid UTF-8 into the replacement character; by default `dump`
    // would throw on it.
    r.body = body->dump(-1, ' ', false, json::error_handler_t::replace);
  }
  auto sent = localSender().send(r, cancellation);
  if (auto f = std::get_if<AIFailure>(&sent)) return *f;
  const auto& response = std::get<HttpResponse>(sent);
  json object = CloudRequest::objectOf(response.body);
  // The status is judged before the body, so an error answer that isn't JSON is still reported
  // with its number.
  if (response.status < 200 || response.status > 299)
    return AIFailure(PassedError{"The local model answered " + std::to_string(response.status) + ": " +
                                 CloudRequest::errorMessage(object, response.body)});
  if (object.is_null()) return AIFailure(PassedError{"The local model sent an answer that couldn't be read."});
  return object;
}

// Looks at the first entry alone, and there at "name" before "model", skipping an empty string.
// For {"models":[{"name":"","model":"a"}]} the result is "a".
std::optional<std::string> firstModel(const json& tags) {
  auto models = tags.find("models");
  if (models == tags.end() || !models->is_array() || models->empty()) return std::nullopt;
  const json& first = (*models)[0];
  for (const char* key : {"name", "model"})
    if (first.is_object() && first.contains(key) && first[key].is_string() && !first[key].get<std::string>().empty())
      return first[key].get<std::string>();
  return std::nullopt;
}

}  // namespace

bool isLoopback(std::string_view address) {
  std::string_view rest;
  if (address.starts_with("http://"))
    rest = address.substr(7);
  else if (address.starts_with("https://"))
    rest = address.substr(8);
  else
    return false;
  const auto slash = rest.find('/');
  if (slash != std::string_view::npos && rest.substr(slash) != "/") return false;
  std::string_view authority = rest.substr(0, slash);
  if (authority.find('@') != std::string_view::npos) return false;
  std::string host;
  // An IPv6 host is full of colons and so stands in brackets; after the closing one nothing but a
  // port may follow.
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(authority.substr(1, close - 1));
    authority = authority.substr(close + 1);
    if (!authority.empty() && !authority.starts_with(":")) return false;
  } else {
    host = std::string(authority.substr(0, authority.find(':')));
  }
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

AIAvailability probe(const std::string& address, Cancellation& cancellation, std::optional<std::string>* model) {
  using R = AIUnavailableReason;
  // Emptied first, so that each early return leaves the caller without a model from an earlier
  // probe.
  if (model != nullptr) model->reset();
  if (!isLoopback(address))
    return AIAvailability::unavailable(R::other("The local model's address must be on this computer."));
  auto tags = getJSON(address, "GET", "/api/tags", std::nullopt, 3, cancellation);
  // Any failure counts as the server being down, including an error status, an unreadable answer
  // and a cancellation.
  if (std::holds_alternative<AIFailure>(tags)) return AIAvailability::unavailable(R::localServerDown(address));
  auto first = firstModel(std::get<json>(tags));
  if (!first) return AIAvailability::unavailable(R::of(R::Kind::modelNotReady));
  if (model != nullptr) *model = std::move(first);
  return AIAvailability::available();
}

AIOutcome<std::string> promptWithImageText(const AIRequest& request) {
  if (!request.image) return request.prompt;
  const QImage image = AIImageCoding::decode(*request.image);
  if (image.isNull()) return request.prompt;
  auto read = pictrove::TextReader::read(image, true);
  // Unlike an image that can't be decoded, a failed recognition fails the request, so the model
  // isn't asked about text nobody could read.
  if (auto error = std::get_if<pictrove::RecognitionError>(&read))
    return AIFailure(PassedError{std::string(pictrove::message(*error))});
  std::string lines;
  for (const auto& line : std::get<pictrove::RecognizedPage>(read).lines)
    lines += (lines.empty() ? "" : "\n") + line.text;
  if (lines.empty()) lines = "(no text found)";
  return request.prompt + "\n\nText read from the image:\n" + lines;
}

// Works in up to three exchanges: the list of models when none is known, the model's abilities
// when there is an image, then the chat itself. A known model that turns out to be gone starts the
// whole function over without it; since `knownModel` is then empty, this happens at most once.
AIOutcome<std::monostate> stream(const std::string& address, const AIRequest& request, Cancellation& cancellation,
                                 const std::function<void(const std::string&)>& piece,
                                 const std::optional<std::string>& knownModel) {
  if (!isLoopback(address)) return refused();
  std::optional<std::string> model = knownModel;
  if (!model) {
    auto tags = getJSON(address, "GET", "/api/tags", std::nullopt, 10, cancellation);
    if (auto f = std::get_if<AIFailure>(&tags)) return *f;
    model = firstModel(std::get<json>(tags));
  }
  if (!model)
    return AIFailure(SibraAIError::unavailable(AIUnavailableReason::of(AIUnavailableReason::Kind::modelNotReady)));

  json user = {{"role", "user"}, {"content", request.prompt}};
  if (request.image) {
    auto shown = getJSON(address, "POST", "/api/show", json{{"model", *model}}, 10, cancellation);
    // The model named by an older probe may have been removed since.
    if (knownModel && std::holds_alternative<AIFailure>(shown))
      return stream(address, request, cancellation, piece, std::nullopt);
    if (auto f = std::get_if<AIFailure>(&shown)) return *f;
    const json& info = std::get<json>(shown);
    bool vision = false;
    if (auto caps = info.find("capabilities"); caps != info.end() && caps->is_array())
      for (const json& c : *caps) vision = vision || c == "vision";
    // A model with vision gets the image's bytes as bare base64 beside the prompt; for any other
    // the image is turned into text within the prompt.
    if (vision) {
      user["images"] = json::array({pictrove::Base64::encode(request.image->data)});
    } else {
      auto prompt = promptWithImageText(request);
      if (auto f = std::get_if<AIFailure>(&prompt)) return *f;
      user["content"] = std::get<std::string>(prompt);
    }
  }
  json messages = json::array();
  if (const std::string system = request.fullInstructions(); !system.empty())
    messages.push_back({{"role", "system"}, {"content", system}});
  messages.push_back(user);
  const json body = {{"model", *model},
                     {"messages", messages},
                     {"stream", true},
                     {"options", {{"num_predict", request.maxOutputTokens}}}};

  HttpRequest r;
  r.method = "POST";
  r.url = base(address) + "/api/chat";
  // Covers the whole streamed answer, not the wait for its first piece.
  r.timeoutSeconds = 600;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);

  std::string pending, failure;
  bool done = false, answered = false;
  long status = 0;
  // Handles one line of the reply and returns whether to read on. False means either the end or a
  // failure, which `done` and `failure` tell apart afterwards.
  auto onLine = [&](std::string_view line) -> bool {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return true;
    json record = json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
      failure = "The local model sent an answer that couldn't be read.";
      return false;
    }
    // An error can come in the middle of a reply that began with a good status, so each record is
    // checked for one before its text is used.
    if (auto error = record.find("error"); error != record.end()) {
      failure = error->is_string() ? error->get<std::string>() : error->dump();
      return false;
    }
    if (auto message = record.find("message"); message != record.end() && message->is_object()) {
      auto content = message->find("content");
      if (content != message->end() && content->is_string() && !content->get_ref<const std::string&>().empty()) {
        answered = true;
        piece(content->get_ref<const std::string&>());
      }
    }
    // Read after the text, because the closing record may carry a last part of the answer.
    if (auto d = record.find("done"); d != record.end() && d->is_boolean() && d->get<bool>()) done = true;
    return !done;
  };
  // Pieces of the body end anywhere, so an unfinished line waits in `pending` for the next one.
  // With "ab" waiting and "c\nd\n" arriving, the search starts at 2 and finds the line end at 3,
  // giving "abc"; the next is at 5, giving "d"; then the 6 used characters are erased together.
  auto sent = localSender().send(r, cancellation, [&](std::string_view received) {
    if (cancellation.isCancelled()) return false;
    // Only the bytes just received are searched for line ends.
    std::size_t searched = pending.size();
    pending.append(received);
    std::size_t start = 0;
    for (auto end = pending.find('\n', searched); end != std::string::npos; end = pending.find('\n', start)) {
      if (!onLine(std::string_view(pending).substr(start, end - start)) || cancellation.isCancelled()) return false;
      start = end + 1;
    }
    // Erased after the loop and not line by line, since `start` and `end` are positions in the
    // text as it stood.
    pending.erase(0, start);
    // What is left has no line end yet; without this limit a server that sends none would make it
    // grow until the sender's own cap.
    if (pending.size() > mostLineBytes) {
      failure = "The local model sent an answer that couldn't be read.";
      return false;
    }
    return true;
  });
  // Comes first because a reader that stopped for a cancellation can look like a normal end to the
  // sender.
  if (cancellation.isCancelled()) return AIFailure(Cancelled{});
  if (auto f = std::get_if<AIFailure>(&sent)) return *f;
  status = std::get<HttpResponse>(sent).status;
  // Ollama answers 404 for a model it doesn't have: one named by an older
  // probe may have been removed since.
  if (knownModel && status == 404 && !answered)
    return stream(address, request, cancellation, piece, std::nullopt);
  // The last record may come without a line end, and is then still waiting here.
  if (failure.empty() && !done && !pending.empty()) onLine(pending);
  // Ahead of the status check, so the server's own words are preferred to a bare number.
  if (!failure.empty()) return AIFailure(PassedError{failure});
  if (status < 200 || status > 299)
    return AIFailure(PassedError{"The local model answered " + std::to_string(status) + "."});
  // A connection closed early can look like success to the sender; the closing record is the proof
  // that the answer is whole.
  if (!done) return AIFailure(PassedError{"The local model stopped before its answer was complete."});
  return std::monostate{};
}

// Held by the owner and by each background probe. `lock` guards the fields other than `stop`,
// which is used without it; `probedAt` is empty until the first answer, and `probing` keeps
// `current` and `settled` from starting a probe beside a claimed one.
struct Availability::Shared {
  std::mutex lock;
  std::condition_variable answered;
  AIAvailability last = AIAvailability::unavailable(AIUnavailableReason::of(AIUnavailableReason::Kind::modelNotReady));
  std::optional<std::string> model;
  bool probing = false;
  std::optional<Clock::time_point> probedAt;
  std::function<void()> onChange;
  Cancellation stop;
};

namespace {
// Keeps a probe's answer and tells the listener when it changed.
void record(Availability::Shared& shared, const AIAvailability& now, std::optional<std::string> model) {
  // The listener is copied under the lock and called after it is released, because it may well
  // call `current` or `model`, which take the same lock and would deadlock.
  std::function<void()> notify;
  {
    std::lock_guard guard(shared.lock);
    if (!(now == shared.last)) notify = shared.onChange;
    shared.last = now;
    shared.model = std::move(model);
    shared.probedAt = Clock::now();
    shared.probing = false;
  }
  // Wakes callers of `settled`, whose condition has just become true through `probedAt`.
  shared.answered.notify_all();
  if (notify && !shared.stop.isCancelled()) notify();
}
}  // namespace

Availability::Availability(std::string address) : address_(std::move(address)), shared_(std::make_shared<Shared>()) {}

// Doesn't wait for a running probe: cancelling makes it end soon, and its own hold on the shared
// state keeps that alive until then.
Availability::~Availability() { shared_->stop.cancel(); }

void Availability::setOnChange(std::function<void()> onChange) {
  std::lock_guard guard(shared_->lock);
  shared_->onChange = std::move(onChange);
}

// Runs on the caller's thread without looking at `probing`, so it asks the server even when a
// background probe is under way.
AIAvailability Availability::renew() {
  std::optional<std::string> model;
  AIAvailability now = probe(address_, shared_->stop, &model);
  record(*shared_, now, std::move(model));
  return now;
}

bool Availability::known() const {
  std::lock_guard guard(shared_->lock);
  // True from the first recorded answer on, whether or not the server was ready.
  return shared_->probedAt.has_value();
}

AIAvailability Availability::settled() {
  {
    std::unique_lock guard(shared_->lock);
    // A probe gives up within seconds; the wait is bounded by it.
    shared_->answered.wait(guard, [&] { return shared_->probedAt || !shared_->probing; });
    if (shared_->probedAt) return shared_->last;
    // Claimed before the lock is released, so that a `current` call in between doesn't start a
    // second probe. `renew` has to run outside the lock, since `record` takes it.
    shared_->probing = true;
  }
  return renew();
}

std::optional<std::string> Availability::model() const {
  std::lock_guard guard(shared_->lock);
  return shared_->model;
}

AIAvailability Availability::current() {
  std::lock_guard guard(shared_->lock);
  // The age counts from when the last answer was recorded. A call 1.5 seconds later just returns
  // it; one after 2.5 seconds returns it too, but also starts a probe whose answer later calls
  // will see.
  const bool stale = !shared_->probedAt || Clock::now() - *shared_->probedAt > std::chrono::seconds(2);
  if (stale && !shared_->probing) {
    shared_->probing = true;
    // The probe holds only the shared state; the end of this object cancels it.
    pictrove::Background::run(pictrove::Background::pool(), [shared = shared_, address = address_] {
      std::optional<std::string> model;
      AIAvailability now = probe(address, shared->stop, &model);
      record(*shared, now, std::move(model));
    });
  }
  return shared_->last;
}

}  // namespace sibra::LocalModel
