// What the editor hands to Send to Agent: the rendered image with the steps
// its annotations describe.
#include "App/Editor/EditorSession.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "Core/SendToAgent/AnnotationInstructions.h"
#include "Imaging/AnnotationFont.h"

namespace pictrove {

void EditorSession::sendToAgent(const std::optional<Uuid>& destination) {
  std::optional<QImage> image = render();
  if (!image) return;
  SendToAgentService& agents = uses_.sendToAgent;
  AnnotationInstructions instructions = AnnotationInstructions::from(editor_.document(), AnnotationFont());
  agents.send(*image, scale_, agents.context(fileURL_), instructions, false, destination);
}

void EditorSession::copyInstructions(bool asJSON) {
  std::optional<QImage> image = render();
  if (!image) return;
  AnnotationInstructions instructions = AnnotationInstructions::from(editor_.document(), AnnotationFont());
  uses_.sendToAgent.copyInstructions(instructions, *image, scale_, asJSON);
}

}  // namespace pictrove
