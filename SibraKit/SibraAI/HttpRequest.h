#pragma once
// One HTTP exchange as the engines build and read it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sibra {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  int timeoutSeconds = 60;

  const std::string* header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return &value;
    return nullptr;
  }
};

struct HttpResponse {
  long status = 0;  // 0 when no status line came
  std::string body;
};

}  // namespace sibra
