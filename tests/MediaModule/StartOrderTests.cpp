// The application's code as its link lays it out: the functions the start
// runs (App/StartOrder.txt) side by side, so the pages the start touches and
// those the kernel maps around each hold little else.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

TEST(StartOrder, TheFunctionsTheStartRunsSitTogetherInTheApplication) {
#ifndef PICTROVE_START_ORDER
  GTEST_SKIP() << "only gold's link lays the functions out in the list's order";
#else
  std::set<std::string> listed;
  std::ifstream order(PICTROVE_START_ORDER);
  for (std::string line; std::getline(order, line);)
    if (line.rfind(".text.", 0) == 0) listed.insert(line.substr(6));
  ASSERT_GT(listed.size(), 100u) << "scripts/start-order writes the list";

  ProgramRun symbols = runProgram("/usr/bin/nm", {"-P", "-S", "--defined-only", PICTROVE_APP});
  ASSERT_EQ(symbols.status, 0) << symbols.err;
  // A local function may have copies of the same name; the list's is one.
  struct Copy {
    unsigned long long at;
    std::string name;
  };
  std::vector<Copy> copies;
  std::map<std::string, unsigned long long> sizes;
  std::istringstream lines(symbols.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, type, address, size;
    if (!(fields >> name >> type >> address >> size) || (type != "t" && type != "T" && type != "W")) continue;
    if (!listed.contains(name)) continue;
    copies.push_back({std::stoull(address, nullptr, 16), name});
    sizes[name] = std::max(sizes[name], std::stoull(size, nullptr, 16));
  }
  // Renamed functions drop out of a stale list; most are there.
  ASSERT_GT(sizes.size(), listed.size() / 2) << sizes.size() << " of " << listed.size() << " in " << PICTROVE_APP;
  unsigned long long bytes = 0;
  for (const auto& [name, size] : sizes) bytes += size;
  // Alignment pads each: most of them lie within twice their size, where
  // scattered through the code a few would.
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.at < b.at; });
  std::map<std::string, int> inside;
  std::size_t most = 0;
  for (std::size_t from = 0, to = 0; to < copies.size(); ++to) {
    ++inside[copies[to].name];
    while (copies[to].at - copies[from].at > 2 * bytes)
      if (--inside[copies[from++].name] == 0) inside.erase(copies[from - 1].name);
    most = std::max(most, inside.size());
  }
  EXPECT_GT(most, sizes.size() * 9 / 10) << most << " of " << sizes.size() << " functions (" << bytes
                                          << " bytes) lie within twice their size";
#endif
}

}  // namespace
}  // namespace pictrove
