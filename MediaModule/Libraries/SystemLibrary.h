#pragma once

// System libraries that only a network request, an update or a sync needs,
// opened on their first call instead of at the program's start. The
// forwarders beside this file define those libraries' functions, so the
// callers include the libraries' own headers and are linked against these.

namespace pictrove::SystemLibrary {

// The handle of `soname`, opened on the first call from any thread; nullptr
// when it can't be opened (told once on standard error).
void* open(const char* soname);

// `name` in `soname`, or nullptr.
void* symbol(const char* soname, const char* name);

// A function of `soname` whose failure its callers can't be told: ends the
// program with one sentence when the library is missing, as the dynamic
// loader would have at the start.
void* required(const char* soname, const char* name);

}  // namespace pictrove::SystemLibrary

// `name` in `soname`, looked up once, typed as the header declares it.
#define PICTROVE_FORWARD(soname, name) \
  static const auto real = reinterpret_cast<decltype(&name)>(::pictrove::SystemLibrary::symbol(soname, #name))
#define PICTROVE_FORWARD_REQUIRED(soname, name) \
  static const auto real = reinterpret_cast<decltype(&name)>(::pictrove::SystemLibrary::required(soname, #name))
