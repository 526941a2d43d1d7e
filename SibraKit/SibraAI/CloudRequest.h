#pragma once
// The HTTPS requests of the three cloud providers, and the reading of their
// answers. Builds and reads only; the facade sends.
#include <string>
#include <string_view>

#include "Core/Base/Json.h"
#include "SibraKit/SibraAI/AIRequest.h"
#include "SibraKit/SibraAI/CloudProvider.h"
#include "SibraKit/SibraAI/HttpRequest.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra::CloudRequest {

// The answer request. A body that can't be encoded even after invalid UTF-8
// is replaced fails here, so nothing goes out without one.
AIOutcome<HttpRequest> make(CloudProvider provider, std::string_view model, std::string_view apiKey,
                            const AIRequest& request);

// The key test: the provider's model list, 20 s.
HttpRequest keyCheck(CloudProvider provider, std::string_view apiKey);

// The answer text, or http for a failed status, or emptyAnswer.
AIOutcome<std::string> answer(CloudProvider provider, long status, std::string_view body);

// The provider's own words for a failed response, at most 300 characters.
// `json` is the body parsed as an object, or null.
std::string errorMessage(const nlohmann::json& json, std::string_view body);

// The body parsed as a JSON object, or null when it isn't one.
nlohmann::json objectOf(std::string_view body);

}  // namespace sibra::CloudRequest
