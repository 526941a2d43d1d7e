#pragma once
// A recording's repro steps as a ticket on a board of plain folders: a
// project folder with a README.md and one folder per column, each ticket a
// folder holding issue.md and its key-frame pictures.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"
#include "Core/Repro/ReproDocument.h"

namespace pictrove::ReproTicket {

inline constexpr std::array<std::string_view, 5> columns{"ideas", "backlog", "todo", "in-progress", "done"};
inline constexpr std::array<std::string_view, 4> priorities{"p0", "p1", "p2", "p3"};

// The project's name when `folder` (an absolute path) is a column folder.
std::optional<std::string> project(std::string_view forFolder);

// The first id on the first README line that names the "next free id".
std::optional<std::string> nextFreeID(std::string_view readme);

// "PTV-036 " → "ptv-036"; nullopt unless letters-and-numbers, "-", digits.
std::optional<std::string> normalizedID(std::string_view text);

// Lower-case ASCII words joined by "-", at most 50 characters; "bug" when none.
std::string slug(std::string_view title);

std::string folderName(std::string_view id, std::string_view title);
std::string keyFrameName(int step);

// The text of issue.md. `project` is accepted but not written.
std::string issue(const ReproDocument& document, std::string_view id, std::string_view priority, Date created,
                  const std::optional<std::string>& project = std::nullopt);

}  // namespace pictrove::ReproTicket
