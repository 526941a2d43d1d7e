/*
 * Opens movies for reading and MP4 files for writing, and returns each libav context in an owning
 * handle, or null with `reason` filled in.
 */
#include "Recording/Libav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pictrove::Libav {

Input openInput(const std::string& file, std::string& reason) {
  // The level holds for the whole process; failures here are told through `reason` alone.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* raw = nullptr;
  // On failure libav frees the context itself, so the handle takes over only after success.
  if (int code = avformat_open_input(&raw, file.c_str(), nullptr, nullptr); code < 0) {
    reason = text(code);
    return nullptr;
  }
  Input input(raw);
  if (int code = avformat_find_stream_info(input.get(), nullptr); code < 0) {
    reason = text(code);
    return nullptr;
  }
  return input;
}

Output openOutput(const std::string& file, std::string& reason) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* raw = nullptr;
  if (int code = avformat_alloc_output_context2(&raw, nullptr, "mp4", file.c_str()); code < 0 || raw == nullptr) {
    reason = text(code);
    return nullptr;
  }
  Output output(raw);
  if (int code = avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE); code < 0) {
    reason = text(code);
    return nullptr;
  }
  return output;
}

Output openOutput(const std::string& file, unsigned mode, std::string& reason) {
  // libav's file protocol creates with 0666; made first, the file keeps its mode.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    reason = errno == EEXIST ? "A file with that name already exists." : text(AVERROR(errno));
    return nullptr;
  }
  ::close(fd);
  Output output = openOutput(file, reason);
  // The exclusive open above made this file, so removing it takes away nothing that was there
  // before.
  if (!output) ::unlink(file.c_str());
  return output;
}

}  // namespace pictrove::Libav
