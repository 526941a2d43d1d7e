#pragma once
// The repro steps' presses from the desktop's input source, each key press
// told whether its window's focused field may take a password (asked of the
// accessibility bus in the order the keys came).
#include <memory>

#include <QObject>

#include "App/Repro/ReproInput.h"
#include "Platform/InputSource.h"

namespace pictrove {

class ElementReader;

class DesktopReproInput final : public ReproInput {
 public:
  DesktopReproInput(std::unique_ptr<InputSource> source, ElementReader& reader);
  ~DesktopReproInput() override;
  // None without a source: the desktop doesn't tell us the presses.
  static std::unique_ptr<ReproInput> from(std::unique_ptr<InputSource> source, ElementReader& reader);

  void start(Clicks clicks, Keys keys) override;
  void stop() override;

 private:
  std::unique_ptr<InputSource> source_;
  ElementReader& reader_;
  // Answers still on their way when stopped are dropped with it.
  std::unique_ptr<QObject> answers_;
};

}  // namespace pictrove
