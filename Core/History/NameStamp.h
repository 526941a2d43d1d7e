#pragma once
// Where the date and time at the end of a capture's name begin: what tells
// captures of one pattern apart, so a name too long for its line gives way
// before it.
#include <cstddef>
#include <string_view>

namespace pictrove::NameStamp {

// The byte offset of the trailing stamp: the last words that hold a digit
// and only digits and "-", ".", "_", ":", "h", with the short words between
// them ("at"), ending with the " 2" a taken name gets. npos when the name
// doesn't end in one, or when it is nothing but the stamp.
std::size_t start(std::string_view name);

}  // namespace pictrove::NameStamp
