/*
 * Turns the outcome of a key test's request into a verdict.
 */
#include "SibraKit/SibraAI/AIKeyCheck.h"

#include "SibraKit/SibraAI/CloudRequest.h"

namespace sibra {

AIKeyCheck AIKeyCheck::judge(const AIOutcome<HttpResponse>& sent) {
  if (auto failure = std::get_if<AIFailure>(&sent)) return failed(describe(*failure));
  const auto& response = std::get<HttpResponse>(sent);
  if (response.status == 401 || response.status == 403) return rejected();
  if (response.status >= 200 && response.status <= 299) return works();
  // Other statuses say nothing certain about the key, so a 429 gives no verdict, only "429: " and
  // the error message.
  return failed(std::to_string(response.status) + ": " +
                CloudRequest::errorMessage(CloudRequest::objectOf(response.body), response.body));
}

}  // namespace sibra
