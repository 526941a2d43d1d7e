#pragma once
// One request to whichever engine answers it: instructions, prompt, an
// optional image, the answer format and the answer's length limit.
#include <optional>
#include <string>

namespace sibra {

// The encoded image sent with a prompt.
struct AIImage {
  std::string data;
  std::string mimeType;

  friend bool operator==(const AIImage&, const AIImage&) = default;
};

struct AIFormat {
  // A JSON answer of the given shape (free text copied into the instructions),
  // or plain text when absent.
  std::optional<std::string> jsonShape;

  static AIFormat text() { return {}; }
  static AIFormat json(std::string shape) { return {std::move(shape)}; }
  bool isJSON() const { return jsonShape.has_value(); }

  friend bool operator==(const AIFormat&, const AIFormat&) = default;
};

struct AIRequest {
  std::string instructions;
  std::string prompt;
  std::optional<AIImage> image;
  AIFormat format;
  int maxOutputTokens = 1024;

  // What an engine sends as its system text: the instructions with the JSON
  // rule of the format folded in.
  std::string fullInstructions() const;

  friend bool operator==(const AIRequest&, const AIRequest&) = default;
};

}  // namespace sibra
