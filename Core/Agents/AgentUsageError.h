#pragma once
// A mistake in the words of an agent request, answered with exit code 2. Its
// message is a whole sentence shown as it is, with no prefix.
#include <exception>
#include <string>

namespace pictrove {

class AgentUsageError : public std::exception {
 public:
  explicit AgentUsageError(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const AgentUsageError& a, const AgentUsageError& b) { return a.message_ == b.message_; }

 private:
  std::string message_;
};

}  // namespace pictrove
