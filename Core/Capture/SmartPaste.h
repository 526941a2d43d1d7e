#pragma once
// Making a copied capture paste well into text editors and chats: the extra
// clipboard types, the Markdown link and its alternative text, which capture
// to paste, and whether to paste for the person or only copy. Clipboard types
// are type identifiers (UniformTypes maps them onto MIME types).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::SmartPaste {

inline constexpr std::string_view markdownType = "net.daringfireball.markdown";
inline constexpr std::string_view pngType = "public.png";
inline constexpr std::string_view fileURLType = "public.file-url";
inline constexpr std::string_view plainTextType = "public.utf8-plain-text";
inline constexpr int maximumAltLength = 200;
inline constexpr std::array<std::string_view, 2> pasteTypes{plainTextType, markdownType};
inline constexpr std::string_view copiedNote = "Markdown copied, press Ctrl+V";
inline constexpr std::string_view pastedNote = "Pasted as Markdown";
inline constexpr std::string_view nothingNote = "Copy or take a capture first.";

enum class Delivery { pasteForYou, copyOnly };

// The types to add to a copied capture's clipboard item.
std::vector<std::string> addedTypes(const std::vector<std::string>& present, bool isScreenshot, bool enabled);

// ![alt](file:///…) for an image, [alt](file:///…) otherwise.
std::string markdown(const std::filesystem::path& file, std::string_view altText, bool isImage);

// The link text: white space collapsed, backslashes and brackets escaped.
std::string escape(std::string_view text);

// The file's absolute URL with parentheses and spaces percent-encoded, so the
// link cannot end early.
std::string destination(const std::filesystem::path& file);

// The recognised text on one line, shortened to whole words; the file's name
// when there is no text.
std::string altText(const std::optional<std::string>& recognized, const std::filesystem::path& file);

Delivery delivery(bool canPostKeys);

// The capture last copied while the clipboard still holds it, else the newest.
std::optional<std::filesystem::path> source(const std::optional<std::filesystem::path>& copied,
                                            bool clipboardUnchanged,
                                            const std::optional<std::filesystem::path>& newest);

}  // namespace pictrove::SmartPaste
