#pragma once
// The verdict of a key test: works, rejected, or no verdict and why.
#include <optional>
#include <string>

#include "SibraKit/SibraAI/HttpRequest.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra {

struct AIKeyCheck {
  enum class Kind { works, rejected, failed };
  Kind kind = Kind::failed;
  std::string reason;  // for failed

  static AIKeyCheck works() { return {Kind::works, {}}; }
  static AIKeyCheck rejected() { return {Kind::rejected, {}}; }
  static AIKeyCheck failed(std::string why) { return {Kind::failed, std::move(why)}; }

  // Judged by the status alone; a send that failed gives its description.
  static AIKeyCheck judge(const AIOutcome<HttpResponse>& sent);

  friend bool operator==(const AIKeyCheck&, const AIKeyCheck&) = default;
};

}  // namespace sibra
