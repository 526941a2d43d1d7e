#pragma once

// The table of entry points the media module hands over: everything of ours
// that needs libavformat, libavcodec, libavfilter, libswscale, libraw or
// libheif. The application links none of those: it loads the module on first
// use (MediaModule.h), so at rest they are not in memory. What needs
// tesseract or OpenCV runs in the text worker instead (TextWorkers.h). Tests
// and the command-line programs link the real code directly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "CompressionEngine/Media/ContainerBytes.h"
#include "CompressionEngine/Media/RawImage.h"
#include "CompressionEngine/Media/Transcoder.h"
#include "CompressionEngine/Media/VideoInspector.h"
#include "Imaging/HeicCodec.h"
#include "Recording/MovieFrames.h"
#include "Recording/PartWriter.h"
#include "Recording/RecordingSegments.h"
#include "Recording/RecordingTrimmer.h"
#include "Recording/SpeechAudio.h"
#include "Recording/SpeechRecognizer.h"

namespace pictrove::MediaModule {

// Objects that live inside the module; the application holds them only by
// these pointers and gives them back to the module to use and to close.
struct Movie;
struct Part;

// The table's version changes whenever its layout does, so that an old
// module beside a new program is refused instead of called wrongly. The
// version comes first.
struct MediaFunctions {
  static constexpr int currentVersion = 5;
  static constexpr const char* entryName = "pictroveMediaFunctions";
  static constexpr const char* fileName = "pictrove-media.so";
  int version = currentVersion;

  // Imaging
  decltype(&HeicCodec::encode) heicEncode = nullptr;
  decltype(&HeicCodec::size) heicSize = nullptr;
  decltype(&HeicCodec::exif) heicExif = nullptr;
  decltype(&HeicCodec::looksLikeHeif) looksLikeHeif = nullptr;
  decltype(&HeicCodec::decode) heicDecode = nullptr;

  // Engine
  decltype(&engine::RawImage::hasRawName) hasRawName = nullptr;
  decltype(&engine::RawImage::size) rawSize = nullptr;
  decltype(&engine::RawImage::develop) developRaw = nullptr;
  engine::Outcome<std::monostate> (*transcode)(const engine::Transcoder::Job& job) = nullptr;
  decltype(&engine::Transcoder::frameRate) frameRate = nullptr;
  decltype(&engine::VideoInspector::inspect) inspectVideo = nullptr;
  decltype(&engine::VideoInspector::codecName) codecName = nullptr;
  decltype(&engine::ContainerBytes::of) containerBytes = nullptr;

  // Recording
  decltype(&RecordingTrimmer::inspect) inspectRecording = nullptr;
  decltype(&RecordingTrimmer::trim) trimRecording = nullptr;
  decltype(&RecordingSegments::join) joinSegments = nullptr;
  decltype(&RecordingSegments::hasPictures) hasPictures = nullptr;

  std::variant<Movie*, MovieFrames::Failure> (*openMovie)(const std::filesystem::path& movie) = nullptr;
  void (*closeMovie)(Movie* movie) = nullptr;
  Size (*movieShownSize)(const Movie* movie) = nullptr;
  double (*movieDuration)(const Movie* movie) = nullptr;
  std::optional<QImage> (*movieFrameAt)(Movie* movie, double seconds, int width, int height) = nullptr;

  decltype(&PartWriter::hasEncoder) hasEncoder = nullptr;
  std::variant<Part*, std::string> (*openPart)(const std::filesystem::path& file, const PartWriter::Settings& settings,
                                               PartWriter::Write write) = nullptr;
  void (*closePart)(Part* part) = nullptr;
  void (*addFrame)(Part* part, const std::uint8_t* pixels, int stride, int width, int height,
                   double seconds) = nullptr;
  void (*addSamples)(Part* part, const float* samples, std::size_t frames, double seconds) = nullptr;
  void (*stopWaitingPart)(Part* part) = nullptr;
  std::optional<std::string> (*finishPart)(Part* part) = nullptr;
  std::optional<std::string> (*partFailure)(const Part* part) = nullptr;
  // Speech
  decltype(&SpeechAudio::hasSound) hasSound = nullptr;
  decltype(&SpeechAudio::extract) extractSpeech = nullptr;
  decltype(&SpeechAudio::readWav) readWav = nullptr;
  decltype(&SpeechRecognizer::recognize) recognizeSpeech = nullptr;
};

}  // namespace pictrove::MediaModule
