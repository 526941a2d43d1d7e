#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/SendToAgent/AnnotationInstructions.h"
#include "Core/SendToAgent/CommandValues.h"
#include "Core/SendToAgent/RepositoryInfo.h"
#include "Core/Base/Date.h"
#include "Core/Base/Json.h"
#include "Core/Base/TimeZone.h"

namespace pictrove {

// One screenshot with what was known when it was taken, as handed to an agent.
struct ContextPack {
  // The most user-perceived characters of text a pack keeps.
  static constexpr std::size_t maximumText = 20000;

  struct Image {
    std::string path;  // absolute
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const Image&, const Image&) = default;
    Json toJson() const;
    static std::optional<Image> fromJson(const Json& v);
  };

  struct App {
    std::optional<std::string> name;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> windowTitle;
    friend bool operator==(const App&, const App&) = default;
    Json toJson() const;
    static std::optional<App> fromJson(const Json& v);
  };

  Date capturedAt;
  Image image;
  std::optional<App> app;
  std::optional<std::string> url;
  std::optional<RepositoryInfo> repository;
  std::optional<std::string> text;
  std::optional<AnnotationInstructions> instructions;

  // A pack with an app of no fields dropped, the text trimmed and capped
  // (blank gives none) and instructions with nothing in them dropped.
  static ContextPack make(Date capturedAt, Image image, std::optional<App> app, std::optional<std::string> url,
                          std::optional<RepositoryInfo> repository, std::optional<std::string> text,
                          std::optional<AnnotationInstructions> instructions);

  // The Markdown document; `imageReference` names the image as the reader
  // should find it, embedded as an image link when `embedImage`.
  std::string markdown(const std::optional<std::string>& request, std::string_view imageReference, bool embedImage,
                       const TimeZone& timeZone) const;
  // The Markdown with the request, the image's path and no embedded image.
  std::string prompt(std::string_view request, const TimeZone& timeZone) const;
  // The request on one line, followed by where the image and the context are.
  std::string commandLinePrompt(std::string_view request, std::string_view markdownPath) const;
  CommandValues commandValues(std::string_view folder, std::string_view markdownPath, std::string_view jsonPath,
                              std::string_view prompt) const;

  // Pretty JSON text; "{}" when it cannot be written.
  std::string json() const;
  // Reads what json() wrote; nothing on any error.
  static std::optional<ContextPack> decode(std::string_view text);

  friend bool operator==(const ContextPack&, const ContextPack&) = default;

  Json toJson() const;
  // Needs "capturedAt" and a whole "image"; a member of the wrong type fails.
  static std::optional<ContextPack> fromJson(const Json& v);
};

}  // namespace pictrove
