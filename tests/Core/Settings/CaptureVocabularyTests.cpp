/*
 * Pins the names under which capture enumerations are stored, and the facts attached to them.
 * Saved settings depend on these exact spellings, so a renamed value would no longer be read from
 * an existing record. Parsing reports success as a bool and delivers the value through its second
 * argument.
 */
#include <gtest/gtest.h>

#include "Core/Settings/AfterCaptureAction.h"
#include "Core/Settings/CaptureKind.h"
#include "Core/Settings/CaptureMode.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Base/Json.h"
#include "Core/Base/ScreenCorner.h"

namespace pictrove {
namespace {

TEST(CaptureVocabulary, RawValuesAreExactAndCaseSensitive) {
  ImageFormat format{};
  EXPECT_FALSE(fromString("jpg", format));
  EXPECT_FALSE(fromString("PNG", format));
  ASSERT_TRUE(fromString("jpeg", format));
  // The stored name and the file extension differ for this format: "jpeg" is read, "jpg" is not.
  EXPECT_EQ(info(format).fileExtension, "jpg");
  CaptureMode mode{};
  EXPECT_FALSE(fromString("fullscreen", mode));
  EXPECT_TRUE(fromString("fullScreen", mode));
  CaptureKind kind{};
  EXPECT_FALSE(fromString("Screenshot", kind));
  EXPECT_EQ(fileWord(CaptureKind::recording), "Recording");
  EXPECT_FALSE(info(ImageFormat::png).usesQuality);
  EXPECT_TRUE(info(ImageFormat::heic).usesQuality);
}

TEST(CaptureVocabulary, JsonFormIsTheRawValue) {
  EXPECT_EQ(json::write(ScreenCorner::topRight), Json("topRight"));
  // Starts at a value other than the one read, so that the next check proves the variable was
  // written.
  AfterCaptureAction action = AfterCaptureAction::save;
  EXPECT_TRUE(json::read(Json("copyAndSave"), action));
  EXPECT_EQ(action, AfterCaptureAction::copyAndSave);
  EXPECT_FALSE(json::read(Json(3), action));
}

// A screenshot has five choices; a recording has the same ones without openEditor, in this fixed
// order.
TEST(CaptureVocabulary, RecordingsCannotOpenTheEditor) {
  EXPECT_EQ(afterCaptureChoices(CaptureKind::screenshot).size(), 5u);
  auto recording = afterCaptureChoices(CaptureKind::recording);
  EXPECT_EQ(recording, (std::vector{AfterCaptureAction::quickAccess, AfterCaptureAction::copy,
                                    AfterCaptureAction::save, AfterCaptureAction::copyAndSave}));
}

}  // namespace
}  // namespace pictrove
