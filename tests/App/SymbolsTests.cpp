/*
 * Checks the symbol table against the list of names above the tests, the core tables and the icon
 * files on disk, and checks how icons get their colour and when they look for their picture. The
 * tests render an icon to an image and count its pixels: one helper finds the commonest solid
 * colour, the other tells how much is drawn. Palette, theme name and theme search paths belong to
 * the whole application, so a test that changes them keeps the old values first and puts them back
 * at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QStyle>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Base/EnumTable.h"
#include "Core/Capture/CaptureBarItem.h"
#include "Core/SendToAgent/AgentDestinationKind.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

// Every symbol name the application's windows, menus, toasts and settings
// name, those of windows still to come included.
constexpr std::string_view symbolNames[] = {
    "1.circle",
    "arrow.clockwise.circle",
    "arrow.counterclockwise",
    "arrow.down",
    "arrow.down.circle",
    "arrow.down.right.and.arrow.up.left",
    "arrow.left",
    "arrow.left.arrow.right",
    "arrow.right",
    "arrow.triangle.2.circlepath",
    "arrow.up",
    "arrow.up.right",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "bell.slash",
    "bubble.left.and.text.bubble.right",
    "camera.viewfinder",
    "captions.bubble",
    "checkerboard.rectangle",
    "checkmark.circle",
    "checkmark.circle.fill",
    "circle.fill",
    "clock",
    "clock.arrow.circlepath",
    "clock.badge.xmark",
    "command",
    "command.square",
    "crop",
    "curlybraces",
    "cursorarrow",
    "cursorarrow.click",
    "cursorarrow.rays",
    "desktopcomputer",
    "display",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.on.doc.fill",
    "doc.richtext",
    "doc.text.viewfinder",
    "ellipsis.circle",
    "ellipsis.circle.fill",
    "exclamationmark.bubble",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "eye",
    "eye.fill",
    "eye.slash",
    "eye.trianglebadge.exclamationmark",
    "eyedropper",
    "eyedropper.halffull",
    "film",
    "folder",
    "folder.badge.gearshape",
    "gearshape",
    "highlighter",
    "icloud",
    "keyboard",
    "lineweight",
    "list.bullet.clipboard",
    "list.number",
    "lock.laptopcomputer",
    "macwindow",
    "magnifyingglass",
    "menubar.rectangle",
    "music.note",
    "opticaldisc",
    "opticaldisc.fill",
    "paperplane",
    "paperplane.circle",
    "pause.circle",
    "pause.fill",
    "pencil.tip.crop.circle",
    "photo",
    "photo.on.rectangle.angled",
    "photo.stack",
    "pin",
    "play.circle",
    "play.circle.fill",
    "play.fill",
    "play.rectangle",
    "power",
    "questionmark.circle",
    "record.circle",
    "record.circle.fill",
    "rectangle",
    "rectangle.bottomhalf.inset.filled",
    "rectangle.dashed",
    "rectangle.portrait.and.arrow.right",
    "rectangle.split.2x1",
    "rectangle.topthird.inset.filled",
    "ruler",
    "scissors",
    "scroll",
    "slider.horizontal.3",
    "sparkles",
    "square.and.arrow.down",
    "square.and.arrow.down.on.square",
    "square.and.arrow.up.on.square",
    "square.fill",
    "stop.circle",
    "stop.circle.fill",
    "stop.fill",
    "switch.2",
    "terminal",
    "text.badge.xmark",
    "text.below.photo",
    "text.viewfinder",
    "textformat",
    "timer",
    "translate",
    "trash",
    "tray.and.arrow.down.fill",
    "wand.and.stars",
    "web.camera",
    "xmark",
    "xmark.circle",
    "xmark.circle.fill",
};

// The colour most of an icon's opaque pixels have.
QColor inkOf(const QIcon& icon) {
  // Only fully opaque pixels are counted, since the half-transparent ones along antialiased edges
  // hold blended or rounded colours that would split the count.
  QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) ++counts[image.pixel(x, y) | 0xFF000000];
  // An icon without a single opaque pixel gives an invalid QColor, which equals no real ink, so a
  // comparison with the expected colour fails instead of reading an empty map.
  if (counts.empty()) return {};
  return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                         })->first);
}

// Counts the pixels more than half covered, so faint antialiasing alone does not pass for a
// drawing.
int opaquePixels(const QIcon& icon, int side) {
  QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
  return n;
}

// The least amount of ink grows with the size: more than 8 pixels at 16, 12 at 24 and 17 at 34.
// Since each listed name is found, equal counts at the end mean the table has no further entry; a
// symbol added to the table must be added to the list too.
TEST(Symbols, EveryNameTheWindowsUseHasAnIconThatIsDrawn) {
  for (std::string_view name : symbolNames) {
    SCOPED_TRACE(std::string(name));
    ASSERT_NE(Symbols::find(name), nullptr) << "not in the table";
    QIcon icon = Symbols::icon(name);
    ASSERT_FALSE(icon.isNull());
    // Something is drawn at the sizes the windows ask for.
    for (int side : {16, 24, 34}) EXPECT_GT(opaquePixels(icon, side), side / 2) << side;
  }
  // The table holds no name that nothing uses.
  EXPECT_EQ(Symbols::table().size(), std::size(symbolNames));
}

// These names come from the actions, the capture bar items and the agent destinations themselves,
// so a new case there with a symbol the table lacks fails here even if nobody extended the list
// above.
TEST(Symbols, TheNamesOfTheCoreTablesAreAllKnown) {
  for (const AppAction& action : ActionCatalog::all())
    EXPECT_NE(Symbols::find(action.symbol), nullptr) << action.symbol;
  for (CaptureBarItem item : allCases<CaptureBarItem>())
    EXPECT_NE(Symbols::find(symbol(item)), nullptr) << symbol(item);
  for (AgentDestinationKind kind : allCases<AgentDestinationKind>())
    EXPECT_NE(Symbols::find(symbolName(kind)), nullptr) << symbolName(kind);
}

// Near misses must not match: a known name with a suffix, with a capital letter or with a trailing
// space. The lookup is exact and does not fall back to a similar symbol.
TEST(Symbols, AnUnknownNameIsNoIcon) {
  for (std::string_view name : {"", "rectangle.dashed.fill", "Scroll", "edit-copy", "doc.on.doc "}) {
    EXPECT_EQ(Symbols::find(name), nullptr) << name;
    EXPECT_TRUE(Symbols::icon(name).isNull()) << name;
  }
}

TEST(Symbols, EachIconComesFromTheFallbackThemeOrFromOurOwnDrawings) {
  auto table = Symbols::table();
  // The order is checked first because adjacent_find sees only neighbours: in a sorted table two
  // entries with the same symbol lie side by side, so the second check then proves each symbol
  // unique.
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.symbol < b.symbol; }));
  EXPECT_EQ(std::adjacent_find(table.begin(), table.end(), [](auto& a, auto& b) { return a.symbol == b.symbol; }),
            table.end());
  // The theme Debian installs with us, as it lies on disk.
  const std::filesystem::path theme = std::filesystem::path("/usr/share/icons") / Symbols::fallbackTheme;
  ASSERT_TRUE(std::filesystem::exists(theme / "index.theme")) << theme;
  // Looks through all folders of the theme, whatever their size or category, for the name as a
  // symbolic SVG or as a plain PNG.
  auto inTheme = [&](std::string_view name) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(theme)) {
      std::string file = e.path().filename().string();
      if (file == std::string(name) + "-symbolic.svg" || file == std::string(name) + ".png") return true;
    }
    return false;
  };
  for (const Symbols::Entry& entry : table) {
    SCOPED_TRACE(std::string(entry.symbol));
    // An entry that names a drawing is looked up in the program's Qt resources, and its theme name
    // is not checked; only an entry without one must be found in the theme.
    if (!entry.drawing.empty()) {
      QString file = QStringLiteral(":/symbols/") + QString::fromUtf8(entry.drawing.data(), entry.drawing.size()) +
                     QStringLiteral(".svg");
      EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
      EXPECT_GT(opaquePixels(QIcon(file), 24), 12);
    } else {
      EXPECT_TRUE(inTheme(entry.themeName)) << entry.themeName;
    }
  }
}

TEST(Symbols, IconsTakeTheInkOfALightOrDarkPaletteOrTheColourGiven) {
  QPalette original = QApplication::palette();
  for (std::string_view name : {"rectangle.dashed", "doc.on.doc", "scroll", "terminal"}) {
    SCOPED_TRACE(std::string(name));
    QApplication::setPalette(QApplication::style()->standardPalette());
    ASSERT_FALSE(MakerPalette::isDarkAppearance());
    // One icon is made under the light palette and kept across the change to the dark one. It
    // passes only if the colour is chosen at drawing time and no pixmap cached for the light
    // palette is served again.
    QIcon icon = Symbols::icon(name);
    EXPECT_EQ(inkOf(icon), MakerPalette::ink.resolved(false));
    QApplication::setPalette(darkPalette());
    ASSERT_TRUE(MakerPalette::isDarkAppearance());
    // The same icon, drawn again, follows the palette.
    EXPECT_EQ(inkOf(icon), MakerPalette::ink.resolved(true));
    EXPECT_EQ(inkOf(Symbols::icon(name, QColor(Qt::white))), QColor(Qt::white));
  }
  QApplication::setPalette(original);
}

// Icons are made long before they are drawn (the tray menu's at start): the
// theme is searched when one is drawn, so a theme that is there by then is
// the one drawn, and making the icon searched nothing.
TEST(Symbols, TheThemeIsSearchedWhenAnIconIsFirstDrawn) {
  // Both settings are global to QIcon and are put back below, or later tests would draw from this
  // temporary theme, whose folder is gone by then.
  const QStringList paths = QIcon::themeSearchPaths();
  const QString themeName = QIcon::themeName();
  TemporaryFolder folder;
  const QString root = QString::fromStdString(folder.path().string());
  QDir(root).mkpath(QStringLiteral("LaterTheme/24x24/apps"));
  QFile index(root + QStringLiteral("/LaterTheme/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // The index must list the folder under Directories and describe it in a section of the same
  // name, or Qt does not look for icons in it.
  index.write("[Icon Theme]\nName=LaterTheme\nDirectories=24x24/apps\n\n[24x24/apps]\nSize=24\nType=Fixed\n");
  index.close();
  // A full square: no theme's terminal looks like it.
  QImage square(24, 24, QImage::Format_ARGB32);
  square.fill(Qt::red);
  ASSERT_TRUE(square.save(root + QStringLiteral("/LaterTheme/24x24/apps/utilities-terminal-symbolic.png")));

  // The order matters: the theme is named and the icon made while its folder is not yet on the
  // search path. Only then is the path added, so a search made with the icon would have missed the
  // square.
  QIcon::setThemeName(QStringLiteral("LaterTheme"));
  QIcon icon = Symbols::icon("terminal");
  QIcon::setThemeSearchPaths(QStringList(paths) << root);
  // All 576 pixels are covered only if the red square was the picture found.
  EXPECT_EQ(opaquePixels(icon, 24), 24 * 24);
  // Drawn in the ink, as every symbolic icon.
  EXPECT_EQ(inkOf(icon), MakerPalette::ink.current());

  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(themeName);
}

}  // namespace
}  // namespace pictrove
