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

// The lines of the program's own sources (not the tests, benchmarks or
// fuzzers, nor the folders `alsoSkipped`) that match `pattern`.
std::vector<std::string> sourceLinesMatching(const std::regex& pattern, std::size_t& read,
                                             const std::vector<std::string>& alsoSkipped = {}) {
  const fs::path root = PICTROVE_SOURCE;
  std::vector<std::string> skipped = {"tests", "bench", "fuzz", "build", ".git"};
  skipped.insert(skipped.end(), alsoSkipped.begin(), alsoSkipped.end());
  std::vector<std::string> found;
  read = 0;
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
      if (std::regex_search(line, pattern))
        found.push_back(fs::relative(it->path(), root).string() + ":" + std::to_string(number) + ": " + line);
    ++read;
  }
  return found;
}

std::string listed(const std::vector<std::string>& lines) {
  std::ostringstream list;
  for (const std::string& line : lines) list << line << '\n';
  return list.str();
}

TEST(NestedLoops, NoSourceOutsideTheTestsSpinsTheEventLoopOrWaitsForAProcessInPlace) {
  // QDialog::exec of a modal question is the toolkit's own loop and stays.
  const std::regex spinning(R"(\bQEventLoop\b|processEvents\s*\(|\bwaitFor(Finished|Started|ReadyRead|BytesWritten)\s*\()");
  std::size_t read = 0;
  const std::vector<std::string> found = sourceLinesMatching(spinning, read);
  EXPECT_GT(read, 100u) << "the sources weren't found under " << PICTROVE_SOURCE;
  EXPECT_TRUE(found.empty()) << listed(found);
}

// A thread let go of keeps running with nobody to wait for it at quit: work
// that may be left running is given to the background work, which counts it.
TEST(NestedLoops, NoSourceOutsideTheBackgroundWorkLetsAThreadGo) {
  std::size_t read = 0;
  const std::vector<std::string> found = sourceLinesMatching(std::regex(R"(\.detach\s*\(\s*\))"), read, {"Background"});
  EXPECT_GT(read, 100u) << "the sources weren't found under " << PICTROVE_SOURCE;
  EXPECT_TRUE(found.empty()) << listed(found);
}

}  // namespace
}  // namespace pictrove
