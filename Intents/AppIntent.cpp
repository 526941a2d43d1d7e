/*
 * Holds the fixed table of intents and two ways into it: a lookup by method name, and a list of
 * those with a desktop action. The data is constexpr with static storage, so the spans and
 * pointers handed out stay valid for the whole run.
 */
#include "Intents/AppIntent.h"

#include <array>

namespace pictrove::AppIntents {

namespace {

constexpr std::array<AppIntent, 7> intents{{
    {"CaptureArea", "Capture Area", IntentCommand::captureArea, std::nullopt, true,
     AppShortcut{"Capture Area", "select-rectangular"}},
    {"CaptureWindow", "Capture Window", IntentCommand::captureWindow, std::nullopt, true,
     AppShortcut{"Capture Window", "window-new"}},
    {"CaptureFullScreen", "Capture Full Screen", IntentCommand::captureFullScreen, std::nullopt, true,
     AppShortcut{"Capture Full Screen", "video-display"}},
    {"CaptureSameAreaAgain", "Capture Same Area Again", IntentCommand::captureSameArea, std::nullopt, true,
     AppShortcut{"Capture Same Area", "object-rotate-left"}},
    {"StartOrStopRecording", "Start or Stop Recording", IntentCommand::toggleRecording, std::nullopt, true,
     AppShortcut{"Start or Stop Recording", "media-record"}},
    // What a recording switch sets; no launcher shows it.
    {"RecordScreen", "Record Screen", IntentCommand::startRecording, IntentCommand::stopRecording, false,
     std::nullopt},
    {"OpenLastCapture", "Open Last Capture", IntentCommand::openLastCapture, std::nullopt, true,
     AppShortcut{"Open Last Capture", "image-x-generic"}},
}};

// Points into the table by position, so reordering or inserting rows means renumbering here. Index
// 5, RecordScreen, is left out because it has no shortcut; the launcher text dereferences
// `shortcut` unchecked for each entry listed.
constexpr std::array<const AppIntent*, 6> withShortcut{&intents[0], &intents[1], &intents[2],
                                                       &intents[3], &intents[4], &intents[6]};

}  // namespace

std::span<const AppIntent> all() { return intents; }

const AppIntent* named(std::string_view method) {
  // An empty or unknown name matches no row and gives null.
  for (const AppIntent& intent : intents)
    if (intent.method == method) return &intent;
  return nullptr;
}

std::span<const AppIntent* const> shortcuts() { return withShortcut; }

}  // namespace pictrove::AppIntents
