/*
 * Answers questions about other programs' elements on one thread, started by the first request.
 * The public methods store a request under the mutex and wake loop, which takes requests out under
 * the lock but answers them with it released, so a slow program doesn't block those who ask.
 * Answers are queued to the postbox's thread, except for an address, whose callback runs on the
 * reading thread.
 */
#include "App/Capture/ElementReader.h"

#include <QPointer>

#include "Platform/AccessibilityElements.h"

namespace pictrove {

ElementReader::ElementReader(Make make) : make_(std::move(make)) {}

ElementReader::~ElementReader() {
  {
    // Setting the flag under the lock keeps it from slipping in between loop's check and its
    // sleep, where the wake-up would be lost.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // At most one chain is being read, bounded by its own deadline.
  if (thread_.joinable()) thread_.join();
}

// Callers hold the mutex, so two first requests at once can't both create the thread.
void ElementReader::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

void ElementReader::askAllowed(QObject* context, std::function<void(bool)> done) {
  {
    std::lock_guard lock(mutex_);
    QPointer<QObject> guard(context);
    allowed_.push_back([guard, done = std::move(done)](bool answers) {
      // The guard is looked at when the answer runs, not when it is queued, so a context destroyed
      // in between is noticed.
      if (guard) done(answers);
    });
    start();
  }
  wake_.notify_all();
}

void ElementReader::readChain(Point point, std::int32_t pid, QObject* context, ChainDone done) {
  {
    std::lock_guard lock(mutex_);
    QPointer<QObject> guard(context);
    // This overwrites a request still waiting, whose callback then never runs; one that loop has
    // already taken out is still answered.
    chain_ = ChainRequest{point, pid, [guard, done = std::move(done)](Point p, std::int32_t id, std::vector<AccessibilityNode> nodes) {
      if (guard) done(p, id, std::move(nodes));
    }};
    start();
  }
  wake_.notify_all();
}

void ElementReader::readEveryChain(Point point, std::int32_t pid, QObject* context, ChainDone done) {
  {
    std::lock_guard lock(mutex_);
    QPointer<QObject> guard(context);
    everyChain_.push_back({point, pid, [guard, done = std::move(done)](Point p, std::int32_t id,
                                                                       std::vector<AccessibilityNode> nodes) {
                             if (guard) done(p, id, std::move(nodes));
                           }});
    start();
  }
  wake_.notify_all();
}

void ElementReader::readFocus(std::int32_t pid, QObject* context,
                              std::function<void(SecureInput::FocusedField)> done) {
  {
    std::lock_guard lock(mutex_);
    QPointer<QObject> guard(context);
    focus_.emplace_back(pid, [guard, done = std::move(done)](SecureInput::FocusedField field) {
      if (guard) done(field);
    });
    start();
  }
  wake_.notify_all();
}

void ElementReader::readAddress(std::optional<std::string> windowTitle,
                                std::function<void(std::optional<std::string>)> done) {
  {
    std::lock_guard lock(mutex_);
    addresses_.push_back({std::move(windowTitle), std::move(done)});
    start();
  }
  wake_.notify_all();
}

void ElementReader::loop() {
  // If this gives null, requests are still answered: unknown, no address, not allowed or an empty
  // chain.
  std::unique_ptr<AccessibilityElements> elements = make_();
  while (true) {
    std::optional<ChainRequest> chain;
    std::vector<std::function<void(bool)>> allowed;
    std::vector<std::pair<std::int32_t, std::function<void(SecureInput::FocusedField)>>> focus;
    std::vector<AddressRequest> addresses;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] {
        return stop_ || chain_ || !everyChain_.empty() || !allowed_.empty() || !focus_.empty() || !addresses_.empty();
      });
      if (stop_) return;
      // Swapping empties the shared lists in one go; what is asked during the answers below waits
      // for the next round.
      std::swap(allowed, allowed_);
      std::swap(focus, focus_);
      std::swap(addresses, addresses_);
      // One chain is taken per round, so other requests get their turn between chains. The queued
      // ones go first: behind three of them, a readChain request is read in the fourth round.
      if (!everyChain_.empty()) {
        chain = std::move(everyChain_.front());
        everyChain_.pop_front();
      } else {
        std::swap(chain, chain_);
      }
    }
    for (auto& [pid, done] : focus) {
      SecureInput::FocusedField field =
          elements != nullptr ? elements->focusedField(pid) : SecureInput::FocusedField::unknown;
      QMetaObject::invokeMethod(&postbox_, [done = std::move(done), field] { done(field); }, Qt::QueuedConnection);
    }
    // These run right here, so a callback that blocks holds up all later requests.
    for (AddressRequest& request : addresses)
      request.done(elements != nullptr ? elements->addressField(request.windowTitle) : std::nullopt);
    if (!allowed.empty()) {
      bool answers = elements != nullptr && elements->allowed();
      for (auto& done : allowed)
        QMetaObject::invokeMethod(&postbox_, [done = std::move(done), answers] { done(answers); }, Qt::QueuedConnection);
    }
    if (chain) {
      std::vector<AccessibilityNode> nodes;
      if (elements != nullptr) nodes = elements->chain(chain->point, chain->pid);
      // The point and process go back with the nodes, so the receiver can tell a stale answer.
      QMetaObject::invokeMethod(
          &postbox_,
          [done = std::move(chain->done), point = chain->point, pid = chain->pid, nodes = std::move(nodes)]() mutable {
            done(point, pid, std::move(nodes));
          },
          Qt::QueuedConnection);
    }
  }
}

}  // namespace pictrove
