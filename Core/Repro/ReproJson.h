#pragma once
// Strict member reads for the repro sidecar: unlike the settings, a sidecar
// is read whole or not at all.
#include "Core/StrictJson.h"

namespace pictrove::ReproJson {

using StrictJson::optional;
using StrictJson::required;

}  // namespace pictrove::ReproJson
