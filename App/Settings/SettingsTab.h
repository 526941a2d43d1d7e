#pragma once

namespace pictrove {

enum class SettingsTab { general, capture, ai, agents };

}  // namespace pictrove
