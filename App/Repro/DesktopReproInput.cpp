/*
 * Turns a desktop input source into the presses the repro recorder takes. Clicks are passed on at
 * once, while a key waits until the reader has told which field had the focus, so it can arrive
 * after a later click.
 */
#include "App/Repro/DesktopReproInput.h"

#include "App/Capture/ElementReader.h"

namespace pictrove {

DesktopReproInput::DesktopReproInput(std::unique_ptr<InputSource> source, ElementReader& reader)
    : source_(std::move(source)), reader_(reader) {}

DesktopReproInput::~DesktopReproInput() { stop(); }

std::unique_ptr<ReproInput> DesktopReproInput::from(std::unique_ptr<InputSource> source, ElementReader& reader) {
  if (!source) return nullptr;
  return std::make_unique<DesktopReproInput>(std::move(source), reader);
}

void DesktopReproInput::start(Clicks clicks, Keys keys) {
  stop();
  // The context given to each focus read, new for every start and destroyed by stop(), so an
  // answer belongs to one run.
  answers_ = std::make_unique<QObject>();
  QObject* answers = answers_.get();
  auto onClick = [clicks = std::move(clicks)](const InputClick& click) {
    ReproPointerPress press;
    press.right = click.secondary;
    press.at = click.point;
    press.clickCount = click.clickCount;
    if (clicks) clicks(press);
  };
  std::function<void(const InputKey&)> onKey;
  if (keys)
    onKey = [this, answers, keys = std::move(keys)](const InputKey& key) {
      if (key.keyCode == InputKey::noKeyCode) return;
      ReproKeyPress press;
      press.keyCode = key.keyCode;
      press.modifiers = key.modifiers;
      press.characters = key.characters;
      reader_.readFocus(key.focusPid, answers, [keys, press](SecureInput::FocusedField field) mutable {
        press.focus = field;
        keys(press);
      });
    };
  else
    onKey = [](const InputKey&) {};
  source_->start(std::move(onClick), std::move(onKey));
}

void DesktopReproInput::stop() {
  // answers_ doubles as the running flag: a second stop, or one before any start, leaves the
  // source alone.
  if (!answers_) return;
  source_->stop();
  answers_.reset();
}

}  // namespace pictrove
