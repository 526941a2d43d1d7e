#include "Platform/Linux/Camera/VideoDeviceCameraList.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace pictrove {

namespace {

// The number of "videoN"; none for any other name.
std::optional<int> videoNumber(std::string_view name) {
  constexpr std::string_view prefix = "video";
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
  int number = 0;
  const char* end = name.data() + name.size();
  auto [at, error] = std::from_chars(name.data() + prefix.size(), end, number);
  if (error != std::errc() || at != end) return std::nullopt;
  return number;
}

// The card's name when the node captures pictures.
std::optional<std::string> captureCardName(const std::filesystem::path& node) {
  // Non-blocking: a busy or sleeping device answers at once or not at all.
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  v4l2_capability capability{};
  int answer = -1;
  if (::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode)) {
    do answer = ::ioctl(fd, VIDIOC_QUERYCAP, &capability);
    while (answer < 0 && errno == EINTR);
  }
  ::close(fd);
  if (answer < 0) return std::nullopt;
  // The node's own abilities where the driver tells them apart from the card's.
  const std::uint32_t caps =
      (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
  if ((caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) == 0) return std::nullopt;
  const auto* card = reinterpret_cast<const char*>(capability.card);
  std::string name(card, strnlen(card, sizeof capability.card));
  if (name.empty()) name = node.filename().string();
  return name;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> VideoDeviceCameraList::cameras() {
  std::vector<std::pair<int, std::filesystem::path>> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(devices_, error))
    if (auto number = videoNumber(entry.path().filename().string())) nodes.emplace_back(*number, entry.path());
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [number, node] : nodes)
    if (auto name = captureCardName(node)) out.emplace_back(node.string(), std::move(*name));
  return out;
}

}  // namespace pictrove
