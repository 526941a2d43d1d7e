#pragma once
#include <string>

namespace pictrove {

// Why a preferences file chosen for an import was not read.
enum class ImportFileProblem { missing, link, notRegularFile, tooLarge, unreadable, notPropertyList, noSettings };

// One sentence for the person; English source text.
std::string message(ImportFileProblem problem);

}  // namespace pictrove
