#pragma once
// The person's engine choice. Its raw value is what the defaults store.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "SibraKit/SibraAI/CloudProvider.h"
#include "SibraKit/SibraAI/CommandLineAITool.h"

namespace sibra {

class AIEngine {
 public:
  struct Off {
    friend bool operator==(Off, Off) = default;
  };
  struct Local {
    friend bool operator==(Local, Local) = default;
  };

  AIEngine() = default;  // off
  static AIEngine off() { return AIEngine(Off{}); }
  // The local model; stored as "apple".
  static AIEngine local() { return AIEngine(Local{}); }
  static AIEngine cloud(CloudProvider p) { return AIEngine(p); }
  static AIEngine commandLine(CommandLineAITool t) { return AIEngine(t); }

  static std::optional<AIEngine> parse(std::string_view rawValue);
  // The picker's choices, in their fixed order.
  static std::vector<AIEngine> all(bool includingCommandLine);

  bool isOff() const { return std::holds_alternative<Off>(value_); }
  bool isLocal() const { return std::holds_alternative<Local>(value_); }
  std::optional<CloudProvider> cloudProvider() const;
  std::optional<CommandLineAITool> commandLineTool() const;

  std::string rawValue() const;
  std::string title() const;
  // The company that receives the data, none for off and the local model.
  std::optional<std::string> recipient() const;
  bool needsConsent() const { return cloudProvider() || commandLineTool(); }

  friend bool operator==(const AIEngine&, const AIEngine&) = default;
  // Ordered by raw value, as the consent list is stored.
  friend bool operator<(const AIEngine& a, const AIEngine& b) { return a.rawValue() < b.rawValue(); }

 private:
  using Value = std::variant<Off, Local, CloudProvider, CommandLineAITool>;
  explicit AIEngine(Value v) : value_(v) {}
  Value value_{Off{}};
};

}  // namespace sibra
