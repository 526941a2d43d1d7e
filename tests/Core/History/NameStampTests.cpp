#include <gtest/gtest.h>

#include <string>

#include "Core/History/NameStamp.h"
#include "Core/Settings/FilenamePattern.h"

namespace pictrove {
namespace {

// The stamp is the date and time the name ends with, the link words between
// them and a taken name's number included; a name that doesn't end in one,
// or is nothing else, has none.
TEST(NameStamp, FindsTheDateAndTimeAtTheEnd) {
  struct Case {
    const char* name;
    const char* stamp;  // nullptr: none
  };
  const Case cases[] = {
      {"Screenshot 2026-12-24 at 19.38.09", "2026-12-24 at 19.38.09"},
      {"Screenshot 2026-12-24 at 19.38.09 2", "2026-12-24 at 19.38.09 2"},
      {"Recording 2026-12-24 at 19.38.09", "2026-12-24 at 19.38.09"},
      {"Firefox 20261224-193809", "20261224-193809"},
      {"Invoice (area) 26.12.24 19h38", "26.12.24 19h38"},
      {"Build log red green 2026-12-24  at  19.38.09", "2026-12-24  at  19.38.09"},
      {"Login page", nullptr},
      {"Login page at home", nullptr},
      {"2026-12-24 at 19.38.09", nullptr},
      {"Shot 3 of the login page", nullptr},
      {"at 19.38.09", "19.38.09"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view name = c.name;
    const std::size_t at = NameStamp::start(name);
    if (c.stamp == nullptr) EXPECT_EQ(at, std::string_view::npos);
    else {
      ASSERT_NE(at, std::string_view::npos);
      EXPECT_EQ(name.substr(at), c.stamp);
    }
  }
}

// Every name the default pattern gives ends in a stamp that is its date and time.
TEST(NameStamp, CoversTheDefaultPatternsNames) {
  const FilenamePattern pattern{std::string(FilenamePattern::defaultPattern)};
  for (double seconds : {1781234567.0, 1767225599.0, 1700000000.0}) {
    FilenamePattern::Context context{CaptureKind::screenshot, CaptureMode::area, std::nullopt, Date{seconds},
                                     TimeZone(), std::nullopt};
    const std::string name = pattern.baseName(context);
    SCOPED_TRACE(name);
    const std::size_t at = NameStamp::start(name);
    ASSERT_NE(at, std::string_view::npos);
    EXPECT_EQ(name.substr(0, at), "Screenshot ");
  }
}

}  // namespace
}  // namespace pictrove
