/*
 * Checks the rounding, units and singular form of file sizes shown as text, counting in steps of
 * 1000.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Core/Base/ByteCountText.h"

namespace pictrove {
namespace {

// Rounding can carry into the next unit: 999'500 would round to 1000 KB and becomes 1 MB. Trailing
// zeros are dropped.
TEST(ByteCountText, PicksTheUnitAndItsPrecisionBySize) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},           {1, "1 byte"},
      {999, "999 bytes"},       {1000, "1 KB"},
      {1499, "1 KB"},           {1500, "2 KB"},
      {999'499, "999 KB"},      {999'500, "1 MB"},
      {25'000'000, "25 MB"},    {31'400'000, "31.4 MB"},
      {31'449'999, "31.4 MB"},  {999'960'000, "1 GB"},
      {1'234'567'890, "1.23 GB"}, {INT64_MAX, "9.22 EB"},
      {-2'000'000, "-2 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteCountText::file(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace pictrove
