// The root's parts, every one given, compile; with LEAVE_OUT_REFERENCE or
// LEAVE_OUT_FUNCTION defined, one is left out, and that must not compile:
// nothing may stand in for a forgotten seam.
#include <memory>

#include "App/AI/CapturePageReader.h"
#include "App/Agents/AgentLinkServer.h"
#include "App/Shell/AppServices.h"
#include "Platform/CameraFeed.h"

namespace pictrove {

AppServices everyServiceGiven(DesktopServices& desktop, DefaultsStore& defaults, CaptureSurfaces& surfaces,
                              Alerts& alerts, AgentApprover& approver, VideoCompressor& compressor,
                              OtherComputerCaptures& others) {
  return {
#ifndef LEAVE_OUT_REFERENCE
      .desktop = desktop,
#endif
      .defaults = defaults,
      .paths = {},
      .surfaces = surfaces,
      .alerts = alerts,
      .agentApprover = approver,
      .compressor = compressor,
      .now = [] { return Date{}; },
      .timeZone = [] { return TimeZone(); },
#ifndef LEAVE_OUT_FUNCTION
      .makeAgentServer = [] { return std::unique_ptr<AgentLinkServer>(); },
#endif
      .makeCameraFeed = [](const std::string&) { return std::unique_ptr<CameraFeed>(); },
      .makePageReader = [] { return std::unique_ptr<CapturePageReader>(); },
      .makeAIBackends = [] { return AIBackends{}; },
      .otherComputers = [&others](SyncService&) -> OtherComputerCaptures& { return others; },
      .madeWhileQuitting = [](const char*) {},
  };
}

}  // namespace pictrove
