// The application's movie reader: a handle on the module's, loaded on first use.

#include "Recording/MovieFrames.h"

#include "MediaModule/MediaModule.h"

namespace pictrove {

// Keeps the function table beside the handle, so that each later call goes to the module that
// opened the movie.
struct MovieFrames::State {
  const MediaModule::MediaFunctions* module = nullptr;
  MediaModule::Movie* movie = nullptr;
};

MovieFrames::MovieFrames(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Nothing is checked for null here or in the methods below: open creates the object only once it
// has both the table and an opened movie. The handle is closed once, with its owner.
MovieFrames::~MovieFrames() { state_->module->closeMovie(state_->movie); }

std::variant<std::unique_ptr<MovieFrames>, MovieFrames::Failure> MovieFrames::open(
    const std::filesystem::path& movie) {
  auto* module = MediaModule::media();
  if (!module) return Failure{OpenError::unreadable, MediaModule::mediaFailure()};
  auto opened = module->openMovie(movie);
  // The module's own failure is passed on unchanged; only a module that didn't load is reported
  // from here, as unreadable.
  if (auto* failure = std::get_if<Failure>(&opened)) return *failure;
  auto state = std::make_unique<State>(State{module, std::get<MediaModule::Movie*>(opened)});
  return std::unique_ptr<MovieFrames>(new MovieFrames(std::move(state)));
}

Size MovieFrames::shownSize() const { return state_->module->movieShownSize(state_->movie); }

double MovieFrames::duration() const { return state_->module->movieDuration(state_->movie); }

std::optional<QImage> MovieFrames::at(double seconds, int width, int height) {
  return state_->module->movieFrameAt(state_->movie, seconds, width, height);
}

}  // namespace pictrove
