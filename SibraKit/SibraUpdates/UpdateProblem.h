#pragma once
// Why an update check or install stopped, one sentence each. Every refusal
// leaves the installed bundle as it was.
#include <string>

namespace pictrove {

enum class UpdateProblem {
  notSetUp,            // no feed or no valid public key in Info.json
  feedNotSecure,       // the feed's address is not https
  feedUnreachable,     // the server could not be reached or answered an error
  feedMalformed,       // the feed is not what we read
  downgrade,           // the feed offers an older version than ours
  cannotReplace,       // the bundle's folder can't be swapped by this user
  downloadFailed,      // the archive could not be fetched
  downloadCut,         // the connection ended before the archive was whole
  tooLarge,            // the server sent more than the feed announced
  lengthMismatch,      // the archive's length differs from the feed's
  badSignature,        // the archive is not signed by our key
  archiveUnreadable,   // the archive can't be unpacked
  unsafeArchive,       // a name, link, device or set-id file we refuse
  notOurBundle,        // the unpacked folder is not a Pictrove bundle
  versionMismatch,     // the bundle inside is not the announced version
  noSpace,             // writing the archive or the bundle failed
  swapFailed,          // the folders could not be exchanged
  didNotStart,         // the new version never took over
  cancelled,           // stopped from outside, as at quit
};

std::string sentence(UpdateProblem problem);

}  // namespace pictrove
