#pragma once
// What the AI controller's engine library reaches: the key store and the
// engines. The desktop's keyring and the real engines unless a test gives
// others.
#include <memory>

#include "Core/Base/DefaultsStore.h"
#include "SibraKit/SibraAI/AIEnvironment.h"
#include "SibraKit/SibraAI/AIKeyStore.h"

namespace pictrove {

struct AIBackends {
  std::shared_ptr<sibra::AIKeyStore> keys;
  sibra::AIEnvironment environment;

  // The Secret Service and the live engines, the local model at the address
  // the defaults name (a loopback one) or its usual one.
  static AIBackends live(const DefaultsStore& defaults);
};

}  // namespace pictrove
