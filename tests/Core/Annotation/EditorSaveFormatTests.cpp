/*
 * Checks how file names and image formats are matched when the editor saves. An extension is
 * mapped to a format, which decides whether the opened file may be overwritten and what Save As
 * writes. The rule behind the tables is that a file's bytes agree with its extension.
 */
#include <gtest/gtest.h>

#include "Core/Annotation/EditorSaveFormat.h"

namespace pictrove {
namespace {

using std::filesystem::path;

// Case is ignored but nothing is trimmed or guessed, so "png " and "jpe" have no format. Two
// spellings may share a format, and the way back gives a single one: "jpeg" reads as JPEG, which
// is written as "jpg".
TEST(EditorSaveFormat, FormatOfAnExtension) {
  struct Case { const char* extension; std::optional<ImageFormat> format; };
  const Case cases[] = {
      {"png", ImageFormat::png},   {"PNG", ImageFormat::png},   {"jpg", ImageFormat::jpeg},
      {"JPEG", ImageFormat::jpeg}, {"heic", ImageFormat::heic}, {"HeIf", ImageFormat::heic},
      {"gif", std::nullopt},       {"", std::nullopt},          {"png ", std::nullopt},
      {"jpe", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorSaveFormat::format(c.extension), c.format) << c.extension;
  EXPECT_EQ(EditorSaveFormat::fileExtension(ImageFormat::jpeg), "jpg");
  EXPECT_EQ(EditorSaveFormat::fileExtension(ImageFormat::heic), "heic");
}

// Without a file to write back to, the preferred format passed in, here HEIC, decides. In
// std::filesystem a leading dot belongs to the name, so "/p/.png" has no extension and isn't
// written back to.
TEST(EditorSaveFormat, WriteBackOnlyIntoFilesOfAFormatWeWrite) {
  struct Case { std::optional<path> file; std::optional<path> writeBack; ImageFormat format; };
  const Case cases[] = {
      {std::nullopt, std::nullopt, ImageFormat::heic},
      {path("/p/Shot.png"), path("/p/Shot.png"), ImageFormat::png},
      {path("/p/Shot.JPEG"), path("/p/Shot.JPEG"), ImageFormat::jpeg},
      {path("/p/Shot.heif"), path("/p/Shot.heif"), ImageFormat::heic},
      // Writing JPEG or PNG bytes under these names would destroy the files.
      {path("/p/Anim.gif"), std::nullopt, ImageFormat::heic},
      {path("/p/Scan.tiff"), std::nullopt, ImageFormat::heic},
      {path("/p/noextension"), std::nullopt, ImageFormat::heic},
      {path("/p/.png"), std::nullopt, ImageFormat::heic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file->string() : "none");
    EXPECT_EQ(EditorSaveFormat::writeBackFile(c.file), c.writeBack);
    // Takes the table's expected file, not the result above, so a failure in one check doesn't
    // cause one in the other.
    EXPECT_EQ(EditorSaveFormat::saveFormat(c.writeBack, ImageFormat::heic), c.format);
  }
}

TEST(EditorSaveFormat, SaveAsWritesWhatTheNameSays) {
  using T = EditorSaveFormat::SaveAsTarget;
  // The target's last field is true when the chosen path is kept and false when an extension was
  // added. Adding never replaces: in "v1.2" the ".2" looks like an extension but stays, giving
  // "v1.2.heic".
  struct Case { path chosen; ImageFormat picked; T target; };
  const Case cases[] = {
      {"/p/a.png", ImageFormat::png, {"/p/a.png", ImageFormat::png, true}},
      // A typed extension wins over the menu.
      {"/p/a.jpg", ImageFormat::png, {"/p/a.jpg", ImageFormat::jpeg, true}},
      {"/p/a.HEIF", ImageFormat::jpeg, {"/p/a.HEIF", ImageFormat::heic, true}},
      // No extension, or one we don't write: the menu's is added.
      {"/p/a", ImageFormat::jpeg, {"/p/a.jpg", ImageFormat::jpeg, false}},
      {"/p/a.gif", ImageFormat::png, {"/p/a.gif.png", ImageFormat::png, false}},
      {"/p/v1.2", ImageFormat::heic, {"/p/v1.2.heic", ImageFormat::heic, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorSaveFormat::saveAsTarget(c.chosen, c.picked), c.target) << c.chosen;
}

}  // namespace
}  // namespace pictrove
