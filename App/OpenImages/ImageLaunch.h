#pragma once
// Images handed over on the command line, as the file manager starts us:
// `Pictrove FILE…` opens them, `Pictrove --service=<id> FILE…` runs an image
// service on them. The running instance gets them over the bus; without one,
// this process does the work once it has started.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QStringList>

#include "App/OpenImages/OpenImagesUses.h"
#include "Core/Capture/ImageService.h"

namespace pictrove {

struct ImageLaunch {
  std::optional<ImageService> service;  // none: open the files
  std::vector<std::string> files;       // absolute paths

  // Nothing for a launch with neither files nor a service; the sentence for
  // a service id that names none. `words` start with the program; relative
  // paths are taken from `folder`.
  static std::variant<std::optional<ImageLaunch>, std::string> parse(const QStringList& words, const QString& folder);

  // The running instance's answer: 0 once it took the files, 1 when it
  // refused them; nothing when no instance runs.
  std::optional<int> passToRunningInstance() const;
  void run(const OpenImages::Uses& uses) const;
};

}  // namespace pictrove
