/*
 * Finds how many bytes of a media file lie outside its packets by reading it to the end and
 * subtracting the packet sizes from the file size.
 */
#include "CompressionEngine/Media/ContainerBytes.h"

#include "CompressionEngine/Media/FileSize.h"
#include "CompressionEngine/Media/MediaInput.h"

namespace pictrove::engine::ContainerBytes {

std::optional<std::int64_t> of(const std::filesystem::path& file) {
  auto size = FileSize::of(file);
  if (!std::holds_alternative<std::int64_t>(size)) return std::nullopt;
  auto opened = MediaInput::open(file);
  if (!std::holds_alternative<MediaInput>(opened)) return std::nullopt;
  MediaInput& input = std::get<MediaInput>(opened);
  PacketHandle packet = newPacket();
  std::int64_t packets = 0;
  while (av_read_frame(input.format.get(), packet.get()) >= 0) {
    packets += packet->size;
    // The same packet is reused for each read, so its data must be released first.
    av_packet_unref(packet.get());
  }
  std::int64_t rest = std::get<std::int64_t>(size) - packets;
  // Packet sizes can add up to more than the file, and then no figure is given.
  if (rest < 0) return std::nullopt;
  return rest;
}

}  // namespace pictrove::engine::ContainerBytes
