/*
 * Turns each reason for refusing an import file into the sentence shown to the person.
 */
#include "Core/Import/ImportFileProblem.h"

namespace pictrove {

std::string message(ImportFileProblem problem) {
  switch (problem) {
    case ImportFileProblem::missing: return "The file isn't there any more.";
    case ImportFileProblem::link: return "The file is a link; choose the preferences file itself.";
    case ImportFileProblem::notRegularFile: return "That is no ordinary file; choose a CleanShot X preferences file.";
    case ImportFileProblem::tooLarge: return "The file is larger than 16 MB, too large for a preferences file.";
    case ImportFileProblem::unreadable: return "The file couldn't be read.";
    case ImportFileProblem::notPropertyList: return "The file isn't a property list, or it is damaged.";
    case ImportFileProblem::noSettings: return "The file holds no CleanShot X settings.";
  }
  // Reached only when the value is none of the listed enumerators, as after a cast from an
  // integer; the caller then gets an empty string.
  return {};
}

}  // namespace pictrove
