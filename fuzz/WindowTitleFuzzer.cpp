// A front window's title (first line: the program's identifier).
#include "Core/SendToAgent/WindowTitleParser.h"
#include "fuzz/FuzzInput.h"

// Splits the input once and tries the title with and without a program.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto input = fuzz::text(data, size);
  auto end = input.find('\n');
  // Without a newline the whole input is the program; "a\nb\nc" gives "a" and title "b\nc".
  std::string program(input.substr(0, end));
  std::string title(end == std::string_view::npos ? std::string_view() : input.substr(end + 1));
  WindowTitleParser::hint(program, title);
  WindowTitleParser::hint(std::nullopt, title);
  WindowTitleParser::folderName(title);
  return 0;
}
