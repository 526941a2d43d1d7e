#include "App/AI/AIBackends.h"

#include "SibraKit/SibraAI/LocalModel.h"
#include "SibraKit/SibraAI/SecretServiceKeyStore.h"

namespace pictrove {

AIBackends AIBackends::live(const DefaultsStore& defaults) {
  // A stored address that is not on this computer is kept as stored: the
  // local engine refuses it with its own sentence.
  const std::string address = defaults.stringValue(sibra::LocalModel::addressKey).value_or(sibra::LocalModel::defaultAddress);
  return {std::make_shared<sibra::SecretServiceKeyStore>(), sibra::AIEnvironment::live(address)};
}

}  // namespace pictrove
