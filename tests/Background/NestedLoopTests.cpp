// Waiting for an answer on the GUI thread by running its event loop inside
// a call lets other events (a second request, a window closing) run in the
// middle of that call and free what it holds. Nothing outside the tests and
// benchmarks does it; `main` runs the one loop through QApplication::exec.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pictrove {
namespace {

namespace fs = std::filesystem;

TEST(NestedLoops, NoSourceOutsideTheTestsSpinsTheEventLoopOrWaitsForAProcessInPlace) {
  const fs::path root = PICTROVE_SOURCE;
  // QDialog::exec of a modal question is the toolkit's own loop and stays.
  const std::regex spinning(R"(\bQEventLoop\b|processEvents\s*\(|\bwaitFor(Finished|Started|ReadyRead|BytesWritten)\s*\()");
  const std::vector<std::string> skipped = {"tests", "bench", "fuzz", "build", ".git"};
  std::vector<std::string> found;
  std::size_t read = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (it.depth() == 0 && (std::find(skipped.begin(), skipped.end(), name) != skipped.end() ||
                                                   name.starts_with("build")))) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string extension = it->path().extension().string();
    if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::ifstream in(it->path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(line, spinning))
        found.push_back(fs::relative(it->path(), root).string() + ":" + std::to_string(number) + ": " + line);
    ++read;
  }
  EXPECT_GT(read, 100u) << "the sources weren't found under " << root;
  std::ostringstream list;
  for (const std::string& f : found) list << f << '\n';
  EXPECT_TRUE(found.empty()) << list.str();
}

}  // namespace
}  // namespace pictrove
