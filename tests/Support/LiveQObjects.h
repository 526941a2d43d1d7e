#pragma once
// Counts the QObjects created and destroyed while it exists, through Qt's
// object hooks (the ones debugging tools use), so a test can tell that work
// repeated N times leaves no object behind per time.
#include <QtGlobal>

extern Q_CORE_EXPORT quintptr qtHookData[];

class QObject;

namespace pictrove {

class LiveQObjects {
 public:
  LiveQObjects() {
    previousAdd_ = qtHookData[addHook];
    previousRemove_ = qtHookData[removeHook];
    qtHookData[addHook] = reinterpret_cast<quintptr>(&added);
    qtHookData[removeHook] = reinterpret_cast<quintptr>(&removed);
    count() = 0;
  }
  ~LiveQObjects() {
    qtHookData[addHook] = previousAdd_;
    qtHookData[removeHook] = previousRemove_;
  }
  LiveQObjects(const LiveQObjects&) = delete;
  LiveQObjects& operator=(const LiveQObjects&) = delete;

  // Created minus destroyed since this counter was made.
  long balance() const { return count(); }

 private:
  // The hook slots Qt reads; their numbers are fixed for debugging tools.
  static constexpr int addHook = 3, removeHook = 4;
  static long& count() {
    static long value = 0;
    return value;
  }
  static void added(QObject*) { ++count(); }
  static void removed(QObject*) { --count(); }

  quintptr previousAdd_ = 0, previousRemove_ = 0;
};

}  // namespace pictrove
