#pragma once

namespace pictrove {

// The person's answer to an agent request.
enum class AgentApprovalChoice { allowOnce, alwaysAllow, deny };

}  // namespace pictrove
