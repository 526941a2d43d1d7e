#pragma once
// What the composition root is built from, every part given: the desktop's
// services (Platform/DesktopServices), the settings store, the folders, the
// clock, and the application's own parts that tests replace. Made by main
// and by the tests' harness; one left out doesn't compile, and nothing here
// stands for "the desktop's own".
#include <memory>
#include <string>

#include "App/AI/AIBackends.h"
#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"
#include "Core/Base/Required.h"
#include "Core/Base/TimeZone.h"

namespace pictrove {

class AgentApprover;
class AgentLinkServer;
class Alerts;
class CameraFeed;
class CapturePageReader;
class CaptureSurfaces;
class DefaultsStore;
class DesktopServices;
class OtherComputerCaptures;
class SyncService;
class VideoCompressor;

struct AppServices {
  DesktopServices& desktop;
  DefaultsStore& defaults;
  AppPaths paths;
  // Our windows out of the way of a capture, the pickers and the countdown.
  CaptureSurfaces& surfaces;
  Alerts& alerts;
  // Who answers agents' approval questions.
  AgentApprover& agentApprover;
  // Shrinks finished recordings when the settings ask.
  VideoCompressor& compressor;
  Required<Date()> now;
  Required<TimeZone()> timeZone;
  // The agent link, made when the agents are first used; it may make none.
  Required<std::unique_ptr<AgentLinkServer>()> makeAgentServer;
  // The camera bubble's picture.
  Required<std::unique_ptr<CameraFeed>(const std::string& deviceID)> makeCameraFeed;
  // What reads captures' text (search, smart names, smart paste) and the AI
  // engines' key store and back-ends, asked when they first load.
  Required<std::unique_ptr<CapturePageReader>()> makePageReader;
  Required<AIBackends()> makeAIBackends;
  // The captures other computers share, of those `sync` has, asked when the
  // History window is made.
  Required<OtherComputerCaptures&(SyncService& sync)> otherComputers;
  // Told of what was made or loaded on first use after the quit began,
  // which is a fault.
  Required<void(const char* what)> madeWhileQuitting;
};

}  // namespace pictrove
