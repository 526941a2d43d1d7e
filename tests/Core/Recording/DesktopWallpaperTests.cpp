/*
 * Checks how the wallpaper settings of GNOME, Xfce and KDE Plasma are translated into one picture
 * and one shared placement. GNOME options are words, the other two use numbers, and for Xfce and
 * Plasma the tests also pass in stored settings from which the right picture has to be picked. A
 * missing result means that there is no picture to draw or that the value isn't known.
 */
#include <gtest/gtest.h>

#include "Core/Recording/DesktopWallpaper.h"

namespace pictrove {
namespace {

using P = WallpaperPlacement;

TEST(DesktopWallpaper, EachDesktopsPlacementNamesItsWay) {
  struct Gnome {
    const char* option;
    std::optional<P> placement;
  } gnome[] = {{"zoom", P::fill},      {"spanned", P::fill},     {"scaled", P::fit}, {"centered", P::center},
               {"stretched", P::stretch}, {"wallpaper", P::tile}, {"none", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : gnome) EXPECT_EQ(DesktopWallpapers::gnomePlacement(c.option), c.placement) << c.option;
  // Only "prefer-dark" selects the dark picture; the other two schemes tested share the plain key.
  EXPECT_EQ(DesktopWallpapers::gnomePictureKey("prefer-dark"), "picture-uri-dark");
  EXPECT_EQ(DesktopWallpapers::gnomePictureKey("default"), "picture-uri");
  EXPECT_EQ(DesktopWallpapers::gnomePictureKey("prefer-light"), "picture-uri");

  // The position in the array is the stored style number. Style 0 shows no picture, 5 and 6 both
  // fill, and 7 stands for a number out of range.
  const std::optional<P> xfce[] = {std::nullopt, P::center, P::tile, P::stretch, P::fit, P::fill, P::fill, std::nullopt};
  for (int style = 0; style < 8; ++style) EXPECT_EQ(DesktopWallpapers::xfcePlacement(style), xfce[style]) << style;
  // Plasma numbers its modes differently: 0 is stretch here, not "none", so the two tables can't
  // be merged.
  const std::optional<P> plasma[] = {P::stretch, P::fit, P::fill, P::tile, P::tile, P::tile, P::center, std::nullopt};
  for (int mode = 0; mode < 8; ++mode) EXPECT_EQ(DesktopWallpapers::plasmaPlacement(mode), plasma[mode]) << mode;
}

TEST(DesktopWallpaper, XfceTakesTheFirstMonitorsFirstWorkspace) {
  std::map<std::string, std::string> backdrop{
      {"/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "/pictures/second.jpg"},
      {"/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "/pictures/first.jpg"},
      {"/backdrop/screen0/monitorHDMI-1/workspace0/image-style", "4"},
      {"/backdrop/screen0/monitorVGA-1/workspace0/last-image", "/pictures/other.jpg"},
  };
  // HDMI-1 comes before VGA-1 and workspace0 before workspace1 in the map's key order, which
  // doesn't depend on the order of insertion. Style 4 is read from the same workspace as the
  // picture.
  EXPECT_EQ(DesktopWallpapers::xfce(backdrop), (DesktopWallpaper{"/pictures/first.jpg", P::fit}));
  // Xfce zooms when no style is stored; "none" shows no picture at all.
  backdrop.erase("/backdrop/screen0/monitorHDMI-1/workspace0/image-style");
  EXPECT_EQ(DesktopWallpapers::xfce(backdrop), (DesktopWallpaper{"/pictures/first.jpg", P::fill}));
  backdrop["/backdrop/screen0/monitorHDMI-1/workspace0/image-style"] = "0";
  EXPECT_EQ(DesktopWallpapers::xfce(backdrop), std::nullopt);
  // Without any stored properties the answer is nullopt, not a default picture.
  EXPECT_EQ(DesktopWallpapers::xfce({}), std::nullopt);
}

TEST(DesktopWallpaper, PlasmaTakesTheDesktopContainmentsImageNotAPanels) {
  const std::string appletsrc = R"([ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][2]
formfactor=2
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][2][Wallpaper][org.kde.image][General]
Image=file:///panel.png

[Containments][7]
activityId=3c4c
formfactor=0
plugin=org.kde.plasma.folder
wallpaperplugin=org.kde.image

[Containments][7][Wallpaper][org.kde.image][General]
FillMode=1
Image=file:///home/me/Pictures/Lake%20at%20dusk.jpg
)";
  // The panel comes first and names the image wallpaper plugin too.
  auto found = DesktopWallpapers::plasma(appletsrc);
  // Has to stop the test when nothing is found, because the following lines dereference the
  // result.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->placement, P::fit);
  // The address is returned as stored, with its scheme and %20 intact, so decoding is left to
  // whoever opens the file.
  EXPECT_EQ(found->picture, "file:///home/me/Pictures/Lake%20at%20dusk.jpg");
  // No fill mode stored: Plasma crops to fill.
  std::string noMode = appletsrc;
  // Removes 11 characters, the ten of the setting and its line break, so no blank line is left
  // inside the group.
  noMode.erase(noMode.find("FillMode=1\n"), 11);
  EXPECT_EQ(DesktopWallpapers::plasma(noMode)->placement, P::fill);
  // A panel alone doesn't count as a desktop, so there is no wallpaper to report.
  EXPECT_EQ(DesktopWallpapers::plasma("[Containments][1]\nplugin=org.kde.panel\n"), std::nullopt);
  EXPECT_EQ(DesktopWallpapers::plasma(""), std::nullopt);
}

}  // namespace
}  // namespace pictrove
