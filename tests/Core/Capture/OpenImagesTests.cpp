/*
 * Checks how files handed to the program from outside are sorted and where results go.
 * OpenImageRules::split separates openable images from everything else, and
 * ImageServiceRules::route decides from a service, its items and the current settings whether to
 * run, to ask for a setting or to report that nothing fits. ClipboardImage::source makes a similar
 * choice for pasted content, and the last test covers the format, name and folder of a service's
 * output.
 */
#include <gtest/gtest.h>

#include "Core/Capture/ClipboardImage.h"
#include "Core/Capture/ImageServiceRules.h"
#include "Core/Capture/OpenImageRules.h"

namespace pictrove {
namespace {

using Strings = std::vector<std::string>;

TEST(OpenImageRules, SplitsOpenedItemsIntoImagesAndOthers) {
  struct Case {
    Strings items;
    OpenImageRules::Split expected;
  };
  // Only absolute paths with a known extension count as images, in any letter case. A web address
  // ending in .png, a relative name and the hidden file .png, which has no extension, all go to
  // the others. Nothing is dropped silently: even an empty string turns up there.
  const Case cases[] = {
      {{"/home/me/Shot.png", "/home/me/Report.pdf", "https://example.com/cat.png"},
       {{"/home/me/Shot.png"}, {"/home/me/Report.pdf", "https://example.com/cat.png"}}},
      {{"/tmp/a/PHOTO.JPG", "/tmp/a/scan.tif", "/tmp/a/b.webp", "/tmp/a/c.gif", "/tmp/a/d.heic", "/tmp/a/e.jpe"},
       {{"/tmp/a/PHOTO.JPG", "/tmp/a/scan.tif", "/tmp/a/b.webp", "/tmp/a/c.gif", "/tmp/a/d.heic", "/tmp/a/e.jpe"}, {}}},
      {{"/tmp/noextension", "/tmp/.png", "/tmp/x.bmp", "/tmp/x.heif", "/tmp/x.png.txt", "file.png", ""},
       {{}, {"/tmp/noextension", "/tmp/.png", "/tmp/x.bmp", "/tmp/x.heif", "/tmp/x.png.txt", "file.png", ""}}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenImageRules::split(c.items), c.expected) << c.items.size();
  EXPECT_EQ(OpenImageRules::baseName("/home/me/Shot 09.26.png"), "Shot 09.26");
}

// A thousand paths in one request, most of them the same few: each counts
// once, and no more images than the cap go on.
TEST(OpenImageRules, RepeatedPathsCountOnceAndImagesPastTheCapAreLeftOut) {
  Strings repeated;
  for (int i = 0; i < 1000; ++i) repeated.push_back(i % 2 ? "/a/Shot.png" : "/a/notes.txt");
  auto split = OpenImageRules::split(repeated);
  // The final 0 shows that repeats aren't counted as left out; that number is only for distinct
  // images past the cap.
  EXPECT_EQ(split, (OpenImageRules::Split{{"/a/Shot.png"}, {"/a/notes.txt"}, 0}));

  Strings many;
  for (int i = 0; i < 1000; ++i) many.push_back("/a/" + std::to_string(i) + ".png");
  many.push_back("/a/notes.txt");
  split = OpenImageRules::split(many);
  // An assertion that stops the test, because front and back on an empty vector would be undefined
  // behaviour.
  ASSERT_EQ(split.images.size(), OpenImageRules::mostAtOnce);
  EXPECT_EQ(split.images.front(), "/a/0.png");
  EXPECT_EQ(split.images.back(), "/a/" + std::to_string(OpenImageRules::mostAtOnce - 1) + ".png");
  EXPECT_EQ(split.leftOut, 1000 - OpenImageRules::mostAtOnce);
  // The cap applies to images only, so an unsuitable file listed after a thousand images is still
  // reported.
  EXPECT_EQ(split.others, Strings{"/a/notes.txt"});
  auto route = ImageServiceRules::route(ImageService::compress, many, true, {});
  EXPECT_EQ(route.images.size(), OpenImageRules::mostAtOnce);
}

TEST(ClipboardImage, PrefersCopiedFilesThenImageData) {
  using Source = ClipboardImageSource;
  struct Case {
    const char* name;
    Strings types;
    std::vector<std::filesystem::path> files;
    std::optional<Source> expected;
  };
  // Copied files decide alone: if none can be opened, the result is empty even when image data is
  // present, since that data may be no more than a picture of the file. Between data types a fixed
  // preference counts, not the clipboard's order, which is why the preferred type is listed last.
  const Case cases[] = {
      {"a copied PDF hides image data", {"public.png"}, {"/home/me/Report.pdf"}, std::nullopt},
      {"the first openable file", {"public.png"}, {"/a/notes.txt", "/a/Shot.HEIC", "/a/b.png"}, Source::ofFile("/a/Shot.HEIC")},
      {"PNG preferred over TIFF", {"public.tiff", "public.png"}, {}, Source::ofData("public.png")},
      {"TIFF over JPEG", {"public.jpeg", "public.tiff"}, {}, Source::ofData("public.tiff")},
      {"no image data", {"public.utf8-plain-text"}, {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipboardImage::source(c.types, c.files), c.expected) << c.name;
}

TEST(ImageServiceRules, RoutesRequests) {
  using Route = ImageServiceRoute;
  const std::set<ActionRequirement> beautifyOn{ActionRequirement::beautify};
  const Strings items{"/a/Report.pdf", "/a/Shot.png", "https://example.com", "/a/b.jpeg"};
  struct Case {
    const char* name;
    ImageService service;
    Strings items;
    bool openImages;
    std::set<ActionRequirement> met;
    Route expected;
  };
  // The order of the checks matters. In the first row Beautify is off as well, but the message
  // names Open images, the setting that blocks every service. Videos are passed on separately from
  // images and only for compress, so a request with nothing but videos runs there, while redact
  // answers with a message that doesn't offer videos.
  const Case cases[] = {
      {"open images off comes first", ImageService::beautify, items, false, {},
       Route::turnedOff("Turn on Open images in Pictrove in Settings, General.")},
      {"beautify off", ImageService::beautify, items, true, {}, Route::turnedOff("Turn on Beautify in Settings, Capture.")},
      {"beautify on", ImageService::beautify, items, true, beautifyOn,
       Route::run(ImageService::beautify, {"/a/Shot.png", "/a/b.jpeg"})},
      {"no requirement for the others", ImageService::redact, items, true, {},
       Route::run(ImageService::redact, {"/a/Shot.png", "/a/b.jpeg"})},
      {"nothing usable", ImageService::compress, {"/a/Report.pdf"}, true, {},
       Route::noImages("Choose PNG, JPEG, HEIC, TIFF, GIF or WebP images, or videos.")},
      {"nothing usable to redact", ImageService::redact, {"/a/Report.pdf", "/a/Demo.mp4"}, true, {},
       Route::noImages("Choose PNG, JPEG, HEIC, TIFF, GIF or WebP images.")},
      // Compress also takes local videos; the other services leave them out.
      {"compress videos too", ImageService::compress,
       {"/a/Demo.MOV", "/a/Shot.png", "https://example.com/clip.mp4", "/a/Report.pdf", "/a/b.webm"}, true, {},
       Route::run(ImageService::compress, {"/a/Shot.png"}, {"/a/Demo.MOV", "/a/b.webm"})},
      {"videos alone", ImageService::compress, {"/a/Demo.mkv"}, true, {},
       Route::run(ImageService::compress, {}, {"/a/Demo.mkv"})},
      {"annotate leaves videos", ImageService::annotate, {"/a/Demo.mp4", "/a/Shot.png"}, true, {},
       Route::run(ImageService::annotate, {"/a/Shot.png"})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageServiceRules::route(c.service, c.items, c.openImages, c.met), c.expected) << c.name;

  EXPECT_EQ(imageServiceForMessage("copyTextFromImages"), ImageService::copyText);
  EXPECT_EQ(imageServiceForMessage("copyText"), std::nullopt);
  // The round trip covers each service in the enumeration, so a new one without its own message,
  // or sharing one, fails here.
  for (auto service : allCases<ImageService>()) EXPECT_EQ(imageServiceForMessage(message(service)), service);
  EXPECT_EQ(requirement(ImageService::beautify), ActionRequirement::beautify);
  EXPECT_EQ(requirement(ImageService::compress), std::nullopt);
}

TEST(ImageServiceRules, NamesAndPlacesOutputs) {
  struct Case {
    ImageService service;
    const char* original;
    ImageFormat format;
    const char* baseName;
  };
  // A GIF is redacted into a PNG, while JPEG and HEIC keep their format. Compress turns PNG and
  // TIFF into JPEG. Only the last extension is removed from a name, so a.b.JPG gives a.b, and
  // annotate adds no suffix.
  const Case cases[] = {
      {ImageService::compress, "/p/Shot.png", ImageFormat::jpeg, "Shot compressed"},
      {ImageService::compress, "/p/Photo.HEIF", ImageFormat::heic, "Photo compressed"},
      {ImageService::compress, "/p/Scan.tiff", ImageFormat::jpeg, "Scan compressed"},
      {ImageService::redact, "/p/Card.jpeg", ImageFormat::jpeg, "Card redacted"},
      {ImageService::redact, "/p/Anim.gif", ImageFormat::png, "Anim redacted"},
      {ImageService::redact, "/p/Photo.heic", ImageFormat::heic, "Photo redacted"},
      {ImageService::annotate, "/p/a.b.JPG", ImageFormat::jpeg, "a.b"},
  };
  for (const auto& c : cases) {
    std::filesystem::path original(c.original);
    // extension includes the dot, which substr(1) removes. Every row needs an extension, since
    // substr(1) on an empty string throws. Upper case is passed on as it is, so outputFormat has
    // to ignore case.
    std::string ext = original.extension().string().substr(1);
    EXPECT_EQ(ImageServiceRules::outputFormat(c.service, ext), c.format) << c.original;
    EXPECT_EQ(ImageServiceRules::outputBaseName(c.service, original), c.baseName) << c.original;
  }
  // With the flag true the output lands beside the original; with false it goes to the given
  // folder instead.
  EXPECT_EQ(ImageServiceRules::outputFolder("/home/me/Pictures/a.png", true, "/home/me/Captures"),
            "/home/me/Pictures");
  EXPECT_EQ(ImageServiceRules::outputFolder("/usr/share/a.png", false, "/home/me/Captures"), "/home/me/Captures");
}

}  // namespace
}  // namespace pictrove
