#pragma once
// Smart paste: a copied screenshot also offers a Markdown image link whose
// alternative text is the text read from it, and Paste as Markdown types
// that link into the window in front.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "App/Capture/CaptureItem.h"

namespace pictrove {

class AgentToast;
class AppState;
class CapturePageReader;
class ClipboardWriter;
class HistoryService;
class Keyboard;

class SmartPasteController final : public QObject {
  Q_OBJECT

 public:
  // What is made on first use; each must be set.
  struct Hooks {
    // Reads screenshots' text; made at the first read.
    std::function<std::unique_ptr<CapturePageReader>()> makePageReader;
    // Tells that there is nothing to paste.
    std::function<void()> beep;
  };

  // `history` gives the newest capture; `clipboard` says whether it still
  // holds the last copy and takes the Markdown; `keyboard` types the paste.
  SmartPasteController(AppState& state, HistoryService& history, ClipboardWriter& clipboard, Keyboard& keyboard,
                       AgentToast& toast, Hooks hooks);
  ~SmartPasteController() override;

  // For the copy of a capture: what makes its Markdown when a program asks,
  // or null when Smart paste adds nothing (off, or not a screenshot). Starts
  // reading the screenshot's text.
  std::function<std::string()> extend(const CaptureItem& item);

  // The copied screenshot while the clipboard still holds it, else the
  // newest capture, as a Markdown link on the clipboard, typed for the person.
  void pasteAsMarkdown();

  // The Markdown of the copied screenshot as a program reading it now gets it.
  std::string copiedMarkdown() const;

 private:
  bool canReadText() const;
  void readText(const std::filesystem::path& file);
  // The file's text, from what was read ahead or read now within 3 s.
  void textOf(const std::filesystem::path& file, std::function<void(std::optional<std::string>)> then);
  void paste(const std::filesystem::path& file, const std::optional<std::string>& text);
  // Types the paste once the shortcut's keys are let go, or after 33 checks.
  void pasteWhenReleased(int checksLeft);
  CapturePageReader& reader();

  AppState& state_;
  HistoryService& history_;
  ClipboardWriter& clipboard_;
  Keyboard& keyboard_;
  AgentToast& toast_;
  Hooks hooks_;
  std::optional<std::filesystem::path> copiedURL_;
  bool copiedOnClipboard_ = false;
  std::map<std::filesystem::path, std::string> recognized_;
  std::unique_ptr<CapturePageReader> reader_;
  // Work that comes back later checks the controller is still there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
