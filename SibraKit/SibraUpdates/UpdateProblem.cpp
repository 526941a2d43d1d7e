/*
 * Gives each reason for a stopped update the sentence meant for the person. The reason comes first
 * and, where it helps, what became of the installation or what to do next. The switch has no
 * default, so compilers that warn about unhandled enumerators point here when a reason is added.
 */
#include "SibraKit/SibraUpdates/UpdateProblem.h"

namespace pictrove {

std::string sentence(UpdateProblem problem) {
  switch (problem) {
    case UpdateProblem::notSetUp: return "Updates aren't set up in this build.";
    case UpdateProblem::feedNotSecure:
      return "The update feed isn't on a secure (https) address, so Pictrove didn't ask it for updates.";
    case UpdateProblem::feedUnreachable: return "The update server couldn't be reached. Try again later.";
    // Covers a feed over its size limit as well as one that doesn't parse.
    case UpdateProblem::feedMalformed: return "The update server's answer couldn't be read, so nothing was installed.";
    case UpdateProblem::downgrade:
      return "The update server offers an older version than this one, so nothing was installed.";
    case UpdateProblem::cannotReplace:
      return "Pictrove can't replace its own folder here. Update it the way it was installed.";
    case UpdateProblem::downloadFailed: return "The update couldn't be downloaded. Try again later.";
    case UpdateProblem::downloadCut:
      return "The download of the update was cut off before it finished, so nothing was installed.";
    // This is about the archive alone, since `check` reports an oversized feed as feedMalformed.
    case UpdateProblem::tooLarge:
      return "The update server sent more than the update's announced size, so nothing was installed.";
    case UpdateProblem::lengthMismatch:
      return "The downloaded update isn't the announced size, so nothing was installed.";
    case UpdateProblem::badSignature:
      return "The downloaded update isn't signed by the makers of Pictrove, so nothing was installed.";
    case UpdateProblem::archiveUnreadable:
      return "The downloaded update couldn't be unpacked, so nothing was installed.";
    case UpdateProblem::unsafeArchive:
      return "The downloaded update holds files Pictrove doesn't accept, so nothing was installed.";
    case UpdateProblem::notOurBundle:
      return "The downloaded update doesn't hold Pictrove, so nothing was installed.";
    case UpdateProblem::versionMismatch:
      return "The downloaded update isn't the version the server announced, so nothing was installed.";
    // Also stands for a download or staging folder that couldn't be made and an archive file that
    // couldn't be opened, so the wording doesn't claim the disk is full.
    case UpdateProblem::noSpace: return "The update couldn't be written to disk, so nothing was installed.";
    case UpdateProblem::swapFailed: return "The new version couldn't be put in place, so nothing was installed.";
    case UpdateProblem::didNotStart:
      return "The new version of Pictrove didn't start, so this version stays installed.";
    case UpdateProblem::cancelled: return "The update was stopped, so nothing was installed.";
  }
  // Reached only by a value that is none of the enumerators, as every case returns.
  return {};
}

}  // namespace pictrove
