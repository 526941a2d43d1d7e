#pragma once

namespace pictrove {

// The app's camera access as the system reports it; never stored.
enum class CameraAuthorization { notDetermined, authorized, denied, restricted };

}  // namespace pictrove
