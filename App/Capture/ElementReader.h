#pragma once
// Reads other programs' elements off the GUI thread: one thread owns the
// accessibility connection and answers one request at a time. A chain asked
// for while another is being read replaces any request still waiting, so a
// slow program costs the picker nothing but stale answers, which it drops.
// Chains asked for with readEveryChain wait their turn instead. Every reader
// of elements goes through this one thread, which talks to the one reader
// process.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "Core/Base/Geometry.h"
#include "Core/Capture/AccessibilityNode.h"
#include "Core/Recording/SecureInput.h"

namespace pictrove {

class AccessibilityElements;

class ElementReader final {
 public:
  using Make = std::function<std::unique_ptr<AccessibilityElements>()>;
  using ChainDone = std::function<void(Point point, std::int32_t pid, std::vector<AccessibilityNode> chain)>;

  // `make` runs on the reading thread, which starts on the first request.
  explicit ElementReader(Make make);
  ~ElementReader();
  ElementReader(const ElementReader&) = delete;
  ElementReader& operator=(const ElementReader&) = delete;

  // Whether the accessibility registry answers. The answers run on the GUI
  // thread unless `context` is gone by then.
  void askAllowed(QObject* context, std::function<void(bool)> done);
  // The chain at `point` (screen coordinates) of process `pid`.
  void readChain(Point point, std::int32_t pid, QObject* context, ChainDone done);
  // The same, but never replaced: every one is answered, in the order asked
  // (the repro steps name each click).
  void readEveryChain(Point point, std::int32_t pid, QObject* context, ChainDone done);
  // What holds the keyboard in process `pid`. Every request is answered, in
  // the order asked.
  void readFocus(std::int32_t pid, QObject* context, std::function<void(SecureInput::FocusedField)> done);
  // The address field of a window (AccessibilityElements::addressField).
  // `done` runs on the reading thread, from any thread's request: the caller
  // hands the answer on itself.
  void readAddress(std::optional<std::string> windowTitle, std::function<void(std::optional<std::string>)> done);

 private:
  struct ChainRequest {
    Point point;
    std::int32_t pid;
    ChainDone done;
  };
  void start();
  void loop();

  Make make_;
  // Answers reach the GUI thread through it; gone with the reader.
  QObject postbox_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<ChainRequest> chain_;
  std::deque<ChainRequest> everyChain_;
  std::vector<std::function<void(bool)>> allowed_;
  std::vector<std::pair<std::int32_t, std::function<void(SecureInput::FocusedField)>>> focus_;
  struct AddressRequest {
    std::optional<std::string> windowTitle;
    std::function<void(std::optional<std::string>)> done;
  };
  std::vector<AddressRequest> addresses_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pictrove
