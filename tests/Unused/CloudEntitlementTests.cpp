/*
 * Checks when a cloud container may be used: its name must not be empty and must be among the
 * identifiers a ContainerEntitlements source gives. The first half uses a source that counts its
 * calls, the second reads the identifiers from parsed info lists.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Unused/CloudEntitlement.h"

namespace pictrove {
namespace {

class CountingEntitlements final : public ContainerEntitlements {
 public:
  explicit CountingEntitlements(std::optional<std::vector<std::string>> ids) : ids_(std::move(ids)) {}
  std::optional<std::vector<std::string>> identifiers() const override {
    ++asked;
    return ids_;
  }
  // Mutable because identifiers() is const and still has to count.
  mutable int asked = 0;

 private:
  std::optional<std::vector<std::string>> ids_;
};

TEST(CloudEntitlement, AllowsOnlyANamedContainer) {
  CountingEntitlements none(std::nullopt), some(std::vector<std::string>{"iCloud.dev.lumvik.pictrove"});
  EXPECT_FALSE(CloudEntitlement::allows("", some));
  // An empty name is refused before the source is asked.
  EXPECT_EQ(some.asked, 0);
  EXPECT_TRUE(CloudEntitlement::allows("iCloud.dev.lumvik.pictrove", some));
  // The comparison is case-sensitive.
  EXPECT_FALSE(CloudEntitlement::allows("iCloud.dev.lumvik.Pictrove", some));
  EXPECT_FALSE(CloudEntitlement::allows("iCloud.dev.lumvik.pictrove", none));

  struct Case {
    const char* info;
    bool allowed;
  };
  // The value must be text: an array holding the right name is refused, as is a root that isn't an
  // object.
  const Case cases[] = {
      {R"({"CFBundleIdentifier":"dev.lumvik.pictrove","PictroveCloudKitContainer":"iCloud.dev.lumvik.pictrove"})", true},
      {R"({"PictroveCloudKitContainer":""})", false},
      {R"({"PictroveCloudKitContainer":["iCloud.dev.lumvik.pictrove"]})", false},
      {R"({"CFBundleIdentifier":"dev.lumvik.pictrove"})", false},
      {R"([])", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CloudEntitlement::allows("iCloud.dev.lumvik.pictrove", InfoListEntitlements(Json::parse(c.info))),
              c.allowed)
        << c.info;
}

}  // namespace
}  // namespace pictrove
