#pragma once
// One running application per user. The first instance holds a per-user name;
// a later launch finds it taken and asks the holder to come forward instead.
#include <functional>

namespace pictrove {

class SingleInstance {
 public:
  enum class Claim {
    first,        // this process holds the name; `onReopen` runs for every later launch
    handedOver,   // another instance holds it and was asked to reopen
    unavailable,  // no session bus: nothing can be claimed, run anyway
  };

  virtual ~SingleInstance() = default;
  virtual Claim claim(std::function<void()> onReopen) = 0;
  // Gives the name up, so that a new instance can take it.
  virtual void release() = 0;
};

}  // namespace pictrove
