#pragma once
// Whether a file name is one this program gives a new screenshot under the
// person's file-name pattern: what tells our own files in the save folder
// from the person's others.
#include <string_view>

namespace pictrove::OwnScreenshotName {

// True when `fileName` is what `pattern` expands to for some capture (the
// date and time tokens their digits, the others some text), maybe followed
// by the " 2", " 3"... a taken name gets, then "." and `extension`. A pattern
// without both a date and a time in it tells nothing apart and matches
// nothing.
bool matches(std::string_view pattern, std::string_view fileName, std::string_view extension);

}  // namespace pictrove::OwnScreenshotName
