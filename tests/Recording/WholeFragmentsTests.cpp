#include <gtest/gtest.h>

#include "Recording/WholeFragments.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// A recording part cut off at points inside and between its boxes, as a
// failed write leaves it: cut back to whole fragments, it decodes cleanly.
TEST(WholeFragments, CutsAPartBackToItsLastWholeFragment) {
  TemporaryFolder folder;
  auto part = folder.path() / "Part 1.mp4";
  writeMovie(part, 4, 160, 120);
  const std::string whole = slurp(part);
  ASSERT_TRUE(decodesCleanly(part));

  // A file already whole stays as it is.
  EXPECT_FALSE(WholeFragments::keep(part));
  EXPECT_EQ(slurp(part), whole);

  const std::size_t lastMoof = whole.rfind("moof") - 4;
  const std::size_t lastMdat = whole.rfind("mdat") - 4;
  ASSERT_LT(lastMoof, lastMdat);
  struct Case {
    const char* where;
    std::size_t length;
    std::size_t kept;  // the bytes left: the file up to the last whole fragment
  };
  for (const Case& c : {Case{"inside the last fragment's header", lastMoof + 20, lastMoof},
                        Case{"inside the last media data", lastMdat + 100, lastMoof},
                        Case{"between its header and its data", lastMdat, lastMoof},
                        Case{"inside a box's size", lastMoof + 3, lastMoof}}) {
    SCOPED_TRACE(c.where);
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(c.length));
    }
    EXPECT_FALSE(WholeFragments::keep(part));
    EXPECT_EQ(std::filesystem::file_size(part), c.kept);
    EXPECT_TRUE(decodesCleanly(part));
  }
  EXPECT_TRUE(WholeFragments::keep(folder.path() / "missing.mp4"));
}

}  // namespace
}  // namespace pictrove
