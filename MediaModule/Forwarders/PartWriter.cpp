// The application's recording part writer: a handle on the module's, loaded
// on first use. The module's writer runs its own encoding thread.

#include "Recording/PartWriter.h"

#include "MediaModule/MediaModule.h"

namespace pictrove {

// The table and the handle it gave out belong together: the handle is passed only to functions of
// this table.
struct PartWriter::State {
  const MediaModule::MediaFunctions* module = nullptr;
  MediaModule::Part* part = nullptr;
};

PartWriter::PartWriter(Settings settings) : settings_(std::move(settings)) {}

// The state is empty between the constructor and the end of open, so a writer destroyed in that
// interval has no part to close.
PartWriter::~PartWriter() {
  if (state_) state_->module->closePart(state_->part);
}

bool PartWriter::hasEncoder(Codec codec) {
  auto* module = MediaModule::media();
  return module && module->hasEncoder(codec);
}

// The constructor only stores the settings. The part is opened first, and the writer gets its file
// and state afterwards, so a failure returns a sentence and no writer. The Write callback is moved
// into the module's writer.
std::variant<std::unique_ptr<PartWriter>, std::string> PartWriter::open(const std::filesystem::path& file,
                                                                         const Settings& settings, Write write) {
  auto* module = MediaModule::media();
  if (!module) return MediaModule::mediaFailure();
  auto opened = module->openPart(file, settings, std::move(write));
  if (auto* failure = std::get_if<std::string>(&opened)) return *failure;
  std::unique_ptr<PartWriter> writer(new PartWriter(settings));
  writer->file_ = file;
  writer->state_ = std::make_unique<State>(State{module, std::get<MediaModule::Part*>(opened)});
  return writer;
}

// Uses state_ unchecked, as do the methods below: a writer that open returned has its state set.
// The pixels are passed on as a bare pointer without a copy here.
void PartWriter::addFrame(const std::uint8_t* pixels, int stride, int width, int height, double seconds) {
  state_->module->addFrame(state_->part, pixels, stride, width, height, seconds);
}

void PartWriter::addSamples(const float* samples, std::size_t frames, double seconds) {
  state_->module->addSamples(state_->part, samples, frames, seconds);
}

void PartWriter::stopWaiting() { state_->module->stopWaitingPart(state_->part); }

std::optional<std::string> PartWriter::finish() { return state_->module->finishPart(state_->part); }

std::optional<std::string> PartWriter::failure() const { return state_->module->partFailure(state_->part); }

}  // namespace pictrove
