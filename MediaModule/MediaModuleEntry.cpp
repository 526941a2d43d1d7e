// The media module's one exported symbol: the table of its real entry points.

#include "MediaModule/MediaFunctions.h"

namespace pictrove::MediaModule {
namespace {

// Movie and Part are only declared, never defined: each pointer is really a MovieFrames or a
// PartWriter under another name. The casts hold because a pointer goes back to the very type it
// came from, so a Movie must never reach writer(), nor a Part frames().
MovieFrames* frames(Movie* movie) { return reinterpret_cast<MovieFrames*>(movie); }
const MovieFrames* frames(const Movie* movie) { return reinterpret_cast<const MovieFrames*>(movie); }
PartWriter* writer(Part* part) { return reinterpret_cast<PartWriter*>(part); }
const PartWriter* writer(const Part* part) { return reinterpret_cast<const PartWriter*>(part); }

MediaFunctions makeFunctions() {
  // `version` already holds currentVersion through its default. A member not assigned below would
  // stay nullptr and crash the caller that uses it, so a new entry in the table needs its line
  // here.
  MediaFunctions f;
  f.heicEncode = &HeicCodec::encode;
  f.heicSize = &HeicCodec::size;
  f.heicExif = &HeicCodec::exif;
  f.looksLikeHeif = &HeicCodec::looksLikeHeif;
  f.heicDecode = &HeicCodec::decode;

  f.hasRawName = &engine::RawImage::hasRawName;
  f.rawSize = &engine::RawImage::size;
  f.developRaw = &engine::RawImage::develop;
  // Captures nothing, as it must to become a plain function pointer; each job gets a Transcoder of
  // its own.
  f.transcode = [](const engine::Transcoder::Job& job) { return engine::Transcoder{}.run(job); };
  f.frameRate = &engine::Transcoder::frameRate;
  f.inspectVideo = &engine::VideoInspector::inspect;
  f.codecName = &engine::VideoInspector::codecName;
  f.containerBytes = &engine::ContainerBytes::of;

  f.inspectRecording = &RecordingTrimmer::inspect;
  f.trimRecording = &RecordingTrimmer::trim;
  f.joinSegments = &RecordingSegments::join;
  f.hasPictures = &RecordingSegments::hasPictures;

  f.openMovie = [](const std::filesystem::path& movie) -> std::variant<Movie*, MovieFrames::Failure> {
    auto opened = MovieFrames::open(movie);
    if (auto* failure = std::get_if<MovieFrames::Failure>(&opened)) return *failure;
    // release() hands ownership to the caller as a bare pointer; the movie then lives until it is
    // given to closeMovie.
    return reinterpret_cast<Movie*>(std::get<std::unique_ptr<MovieFrames>>(opened).release());
  };
  // Cast back before deleting, so that the destructor of MovieFrames runs; through the incomplete
  // Movie it would not be known.
  f.closeMovie = [](Movie* movie) { delete frames(movie); };
  f.movieShownSize = [](const Movie* movie) { return frames(movie)->shownSize(); };
  f.movieDuration = [](const Movie* movie) { return frames(movie)->duration(); };
  f.movieFrameAt = [](Movie* movie, double seconds, int width, int height) {
    return frames(movie)->at(seconds, width, height);
  };

  f.hasEncoder = &PartWriter::hasEncoder;
  f.openPart = [](const std::filesystem::path& file, const PartWriter::Settings& settings,
                  PartWriter::Write write) -> std::variant<Part*, std::string> {
    auto opened = PartWriter::open(file, settings, std::move(write));
    if (auto* failure = std::get_if<std::string>(&opened)) return *failure;
    // As with a movie, the caller now owns the writer and ends it with closePart. Finishing the
    // part through finishPart doesn't delete it.
    return reinterpret_cast<Part*>(std::get<std::unique_ptr<PartWriter>>(opened).release());
  };
  f.closePart = [](Part* part) { delete writer(part); };
  f.addFrame = [](Part* part, const std::uint8_t* pixels, int stride, int width, int height, double seconds) {
    writer(part)->addFrame(pixels, stride, width, height, seconds);
  };
  f.addSamples = [](Part* part, const float* samples, std::size_t frames, double seconds) {
    writer(part)->addSamples(samples, frames, seconds);
  };
  f.stopWaitingPart = [](Part* part) { writer(part)->stopWaiting(); };
  f.finishPart = [](Part* part) { return writer(part)->finish(); };
  f.partFailure = [](const Part* part) { return writer(part)->failure(); };
  f.hasSound = &SpeechAudio::hasSound;
  f.extractSpeech = &SpeechAudio::extract;
  f.readWav = &SpeechAudio::readWav;
  f.recognizeSpeech = &SpeechRecognizer::recognize;
  return f;
}

}  // namespace
}  // namespace pictrove::MediaModule

// extern "C" keeps the name unmangled, so that dlsym finds it by MediaFunctions::entryName; the
// two must stay the same.
extern "C" __attribute__((visibility("default"))) const pictrove::MediaModule::MediaFunctions* pictroveMediaFunctions() {
  // Built once, on the first call, even if several threads arrive together. Being static, it stays
  // valid for as long as the module is loaded.
  static const pictrove::MediaModule::MediaFunctions functions = pictrove::MediaModule::makeFunctions();
  return &functions;
}
