#include <gtest/gtest.h>

#include "Core/Base/FilePath.h"

namespace pictrove {
namespace {

TEST(FilePathHome, OnlyALeadingHomeFolderFollowedByASeparatorOrTheEndBecomesATilde) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  } cases[] = {
      {"/home/ada/Desktop/Shot.png", "/home/ada", "~/Desktop/Shot.png"},
      {"/home/ada/Desktop/Shot.png", "/home/ada/", "~/Desktop/Shot.png"},
      // The home folder's name inside another path stays as it is.
      {"/srv/home/ada/Shot.png", "/home/ada", "/srv/home/ada/Shot.png"},
      {"/tmp/copy of /home/ada/x.png", "/home/ada", "/tmp/copy of /home/ada/x.png"},
      // A sibling whose name merely starts the same is not inside.
      {"/home/adam/Shot.png", "/home/ada", "/home/adam/Shot.png"},
      {"/home/alice/Shots", "/home/al", "/home/alice/Shots"},
      // Only the first occurrence, at the start.
      {"/home/ada/home/ada/x", "/home/ada", "~/home/ada/x"},
      {"/home/ada", "/home/ada", "~"},
      {"/home/ada/", "/home/ada", "~/"},
      {"/anything", "", "/anything"},
      {"/anything", "/", "/anything"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilePath::abbreviatingHome(c.path, c.home), c.shown) << c.path;
}

}  // namespace
}  // namespace pictrove
