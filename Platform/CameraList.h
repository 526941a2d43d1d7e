#pragma once
#include <string>
#include <utility>
#include <vector>

namespace pictrove {

// The cameras a recording can show. Asking opens each device, which a
// driver may take long to answer, so it is asked off the GUI thread.
class CameraList {
 public:
  virtual ~CameraList() = default;
  // (id, name) pairs in the system's order; the id is what the camera feed
  // opens. Called on a worker thread, one call at a time.
  virtual std::vector<std::pair<std::string, std::string>> cameras() = 0;
};

}  // namespace pictrove
