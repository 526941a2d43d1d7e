// Every window and panel reads whole, in a light and a dark palette, at its
// default size and at its smallest: no visible button, label or menu item has
// more text than room, every control given a symbol shows its icon, every
// control that shows no words has a tooltip that can show, and text stands
// out from what lies behind it (4.5:1, 3:1 for large text).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTextDocument>
#include <QToolButton>

#include "App/Shell/MakerPalette.h"
#include "tests/App/WindowCatalog.h"
#include "tests/Support/MacWords.h"

namespace pictrove {
namespace {

// Takes out the "&" that marks a shortcut letter, which isn't drawn as a character: "&Save" is
// measured and read as "Save".
QString plain(QString text) {
  text.remove(u'&');
  return text;
}

// Names a widget in a report by its class and its accessible name, or by its object name when it
// has none, as in QPushButton "Save".
QString describe(const QWidget& w) {
  QString name = w.accessibleName().isEmpty() ? w.objectName() : w.accessibleName();
  return QString::fromLatin1(w.metaObject()->className()) + QStringLiteral(" \"") + name + u'"';
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor c) {
  // Undoes the sRGB curve, so light adds up evenly before the weights are applied. The three
  // weights add up to 1, which puts black at 0 and white at 1.
  auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The order of the two colours doesn't matter, as the lighter is always divided by the darker.
// Equal colours give 1, and black with white gives 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Lays a see-through colour on a solid one and returns the solid mix: black at half alpha on white
// gives mid grey. Palettes often hold text colours with alpha, and contrast() looks only at red,
// green and blue.
QColor over(QColor top, QColor bottom) {
  double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                          float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The colour most of `area` shows, when one does: none over a busy picture
// or where the window is see-through.
std::optional<QColor> background(const QImage& shot, QRect area) {
  // Cut to the picture first, so a widget partly outside its window is judged by the part that
  // shows, and one wholly outside gives no answer.
  area &= shot.rect();
  if (area.isEmpty()) return std::nullopt;
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
  // The area isn't empty here, so the map has at least one colour and the result can be read.
  auto most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  // The commonest colour must be solid and fill at least a quarter of the area. For a label of 100
  // by 20, that is 500 of 2000 pixels; with fewer there is no single background to measure
  // against.
  if (qAlpha(most->first) < 255 || most->second * 4 < area.width() * area.height()) return std::nullopt;
  return QColor::fromRgba(most->first);
}

// Measures text with line breaks of its own, one line at a time, as horizontalAdvance() on the
// whole would add the lines together. Empty text gives 0.
int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// Checks the visible widgets of one window at a time and collects what it finds instead of
// stopping, so one run reports the faults of all the windows walked.
class Walker {
 public:
  // Grows over successive walks and is never cleared here; the test reads it once at the end.
  QStringList problems;

  // Sets the window's name, its top widget and its picture for the checks below, then sends each
  // visible widget to the check for its kind.
  void walk(const QString& window, QWidget& top) {
    window_ = window;
    top_ = &top;
    // A menu gets no picture, and the contrast checks take a null one as a sign to skip. Others
    // are turned into ARGB32, so pixels read the same whatever format grab() gave.
    shot_ = qobject_cast<QMenu*>(&top) ? QImage() : top.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    // findChildren() leaves out the widget it is called on, and a popup menu is itself the thing
    // to check.
    widgets.prepend(&top);
    for (QWidget* w : widgets) {
      if (!w->isVisible()) continue;
      // The first match wins, so a widget gets the text check of one kind only. A label gets two,
      // one for room and one for contrast.
      if (auto* menu = qobject_cast<QMenu*>(w)) menuItems(*menu);
      else if (auto* tool = qobject_cast<QToolButton*>(w)) toolButton(*tool);
      else if (auto* push = qobject_cast<QPushButton*>(w)) pushButton(*push);
      else if (auto* check = qobject_cast<QCheckBox*>(w)) checkLike(*check, QStyle::SE_CheckBoxContents);
      else if (auto* radio = qobject_cast<QRadioButton*>(w)) checkLike(*radio, QStyle::SE_RadioButtonContents);
      else if (auto* label = qobject_cast<QLabel*>(w)) {
        labelText(*label);
        labelContrast(*label);
      } else if (auto* list = qobject_cast<QListView*>(w)) rowContrast(*list);
      else if (auto* combo = qobject_cast<QComboBox*>(w)) comboText(*combo);
      // Stands apart from the chain above, so a button already measured for its text is also
      // checked for icon, name and tooltip.
      if (auto* button = qobject_cast<QAbstractButton*>(w)) symbol(*button);
    }
  }

 private:
  void fail(const QWidget& w, const QString& what) {
    problems << window_ + QStringLiteral(": ") + describe(w) + QStringLiteral(" ") + what;
  }

  // A control given a symbol shows it; one that shows no words says what it is.
  void symbol(QAbstractButton& button) {
    // A property nobody set comes back invalid, so buttons never given a symbol aren't asked for
    // an icon.
    QVariant symbol = button.property("symbol");
    if (symbol.isValid() && button.icon().isNull())
      fail(button, QStringLiteral("has no icon for ") + symbol.toString());
    auto* tool = qobject_cast<QToolButton*>(&button);
    // A tool button without an icon shows its words whatever its style.
    bool wordless = plain(button.text()).trimmed().isEmpty() ||
                    (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !button.icon().isNull());
    // A check box without words is a switch named by the row it sits in.
    bool isSwitch = qobject_cast<QCheckBox*>(&button) != nullptr;
    // A switch needs both a name and a tooltip, as it has no words of its own to tell what it
    // does.
    if (wordless && isSwitch && (button.accessibleName().isEmpty() || button.toolTip().isEmpty()))
      fail(button, QStringLiteral("is a switch without a name and a tooltip"));
    // Switches stop here: the rules below about icons would fail them for having none.
    if (isSwitch) return;
    if (wordless && button.icon().isNull()) fail(button, QStringLiteral("shows neither words nor an icon"));
    if (wordless && (button.accessibleName().isEmpty() || button.toolTip().isEmpty()))
      fail(button, QStringLiteral("shows an icon alone without a name and a tooltip"));
    // Qt shows tooltips only in the active window unless told otherwise.
    QWidget* window = button.window();
    // Either sign counts: a window shown without being activated, or one that refuses focus
    // altogether. Such panels need the attribute tested below for their tooltips to appear.
    bool neverActive = window->testAttribute(Qt::WA_ShowWithoutActivating) ||
                       window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    if (!button.toolTip().isEmpty() && neverActive && !window->testAttribute(Qt::WA_AlwaysShowToolTips))
      fail(button, QStringLiteral("has a tooltip that never shows: its window never becomes active"));
  }

  // Large text starts at 18 points, or 14 when bold. A font set in pixels reports no point size,
  // so its pixels are turned into points at 96 to the inch: 24 px counts as 18 points.
  static bool isLarge(const QFont& font) {
    double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
  }

  void labelContrast(QLabel& label) {
    // Left out are menus, which have no picture, labels that are empty or show an image, and
    // disabled ones, which are meant to look faint.
    if (shot_.isNull() || label.text().isEmpty() || !label.pixmap().isNull() || !label.isEnabled()) return;
    // The label's inner area in the top widget's coordinates, which is where it lies in the
    // picture.
    QRect area(label.mapTo(top_, label.contentsRect().topLeft()), label.contentsRect().size());
    std::optional<QColor> behind = background(shot_, area);
    if (!behind) return;
    // The ink is taken from the palette, not the picture, where smoothed letter edges mix with the
    // background and would read as weaker colours.
    QColor ink = over(label.palette().color(label.foregroundRole()), *behind);
    double ratio = contrast(ink, *behind);
    double needed = isLarge(label.font()) ? 3.0 : 4.5;
    // Compared before rounding, so 4.46 fails although the report prints it as 4.5:1.
    if (ratio < needed)
      fail(label, QStringLiteral("reads %1:1 (%2 on %3), less than %4:1")
                      .arg(ratio, 0, 'f', 1).arg(ink.name(), behind->name()).arg(needed));
  }

  // Rows drawn by a delegate: the strongest ink right of the row's symbol
  // against the row's own background.
  void rowContrast(QListView& list) {
    // Only plain lists with a model are read; a grid of icons has no text running to the right of
    // a symbol.
    if (shot_.isNull() || list.viewMode() != QListView::ListMode || list.model() == nullptr) return;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
      QRect rect = list.visualRect(list.model()->index(row, 0));
      // Rows scrolled out of sight aren't in the picture, so there is nothing to measure.
      if (!rect.intersects(list.viewport()->rect())) continue;
      // Starts 42 pixels in, so a strongly coloured symbol can't pass for readable text.
      rect.setLeft(rect.left() + 42);
      QRect area(list.viewport()->mapTo(top_, rect.topLeft()), rect.size());
      std::optional<QColor> behind = background(shot_, area);
      if (!behind) continue;
      // Starts at 1, the lowest ratio there is. A delegate's text colour can't be asked for, so
      // the pixel that stands out most is taken for it; a row with no text at all would therefore
      // be reported.
      double strongest = 1;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          if (shot_.rect().contains(x, y)) strongest = std::max(strongest, contrast(QColor(shot_.pixel(x, y)), *behind));
      if (strongest < 4.5)
        problems << window_ + QStringLiteral(": row %1 \"%2\" reads %3:1 on %4")
                                  .arg(row)
                                  .arg(list.model()->index(row, 0).data().toString())
                                  .arg(strongest, 0, 'f', 1)
                                  .arg(behind->name());
    }
  }

  void toolButton(QToolButton& button) {
    // Only buttons that show words are measured here; symbol() deals with those that show an icon
    // alone.
    if (button.toolButtonStyle() == Qt::ToolButtonIconOnly || plain(button.text()).isEmpty()) return;
    // Builds the size the style would want for this button from its words, icon and arrow, then
    // compares it with the size the layout gave.
    QStyleOptionToolButton option;
    option.initFrom(&button);
    option.toolButtonStyle = button.toolButtonStyle();
    option.features = button.menu() && button.popupMode() == QToolButton::MenuButtonPopup
                          ? QStyleOptionToolButton::MenuButtonPopup
                          : QStyleOptionToolButton::None;
    QFontMetrics metrics = button.fontMetrics();
    int w = metrics.horizontalAdvance(plain(button.text()));
    int h = metrics.height();
    if (button.toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !button.icon().isNull()) {
      // The icon's width and a gap of 4 come on top of the words: 40 px of text beside a 16 px
      // icon needs 60 before the style adds its frame.
      w += button.iconSize().width() + 4;
      h = std::max(h, button.iconSize().height());
    }
    if (option.features & QStyleOptionToolButton::MenuButtonPopup)
      w += button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
    // The style adds its own margins here, so the result compares with the button's outer width,
    // unlike pushButton(), which compares inside the frame.
    QSize needed = button.style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(w, h), &button);
    if (button.width() < needed.width() || button.height() < metrics.height())
      fail(button, QStringLiteral("needs %1 px for \"%2\", has %3").arg(needed.width()).arg(button.text()).arg(button.width()));
  }

  void pushButton(QPushButton& button) {
    if (plain(button.text()).isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // The room left inside the frame and padding, so only the words and the icon have to fit, with
    // nothing added for the border.
    QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    QFontMetrics metrics = button.fontMetrics();
    int needed = metrics.horizontalAdvance(plain(button.text()));
    if (!button.icon().isNull()) needed += button.iconSize().width() + 4;
    if (contents.width() < needed || contents.height() < metrics.height())
      fail(button, QStringLiteral("needs %1 px for \"%2\", has %3").arg(needed).arg(button.text()).arg(contents.width()));
  }

  // Shared by check boxes and radio buttons. The element passed in picks the part beside the box
  // or dot, so the indicator's width is already taken off.
  void checkLike(QAbstractButton& button, QStyle::SubElement element) {
    if (plain(button.text()).isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    QRect contents = button.style()->subElementRect(element, &option, &button);
    int needed = button.fontMetrics().horizontalAdvance(plain(button.text()));
    if (contents.width() < needed) fail(button, QStringLiteral("cuts \"%1\"").arg(button.text()));
  }

  void labelText(QLabel& label) {
    if (label.text().isEmpty() || label.pixmap().isNull() == false) return;
    // The label's own margin lies inside its contents rectangle and isn't available to text, so it
    // is taken off on all four sides.
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    QString text = label.text();
    // Follows the label's own choice: text left on automatic counts as rich only when Qt would
    // take it for markup.
    bool rich = label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
      // Tags aren't drawn, so markup is turned into the words it shows before anything is
      // measured, with the label's font.
      QTextDocument document;
      document.setDefaultFont(label.font());
      document.setHtml(text);
      text = document.toPlainText();
    }
    QFontMetrics metrics = label.fontMetrics();
    if (label.wordWrap()) {
      // Wrapped text needs its height, and no single word may be wider than the label.
      int widestWord = 0;
      for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
      // Asks how tall the text becomes at the present width. An answer of 0 or less means there is
      // no such height, and then only the longest word counts.
      int needed = label.heightForWidth(label.width());
      if (widestWord > room.width() || (needed > 0 && needed > label.height()))
        fail(label, QStringLiteral("wraps \"%1\" into more than %2×%3").arg(text.left(40)).arg(label.width()).arg(label.height()));
      // Wrapped labels end here, as the check below expects each line to fit without wrapping.
      return;
    }
    int lines = int(text.count(u'\n')) + 1;
    // The height has one pixel of leeway: two lines of 17 px need 34 and pass in 33 but not in 32.
    // The width has none.
    if (widestLine(metrics, text) > room.width() || metrics.height() * lines > room.height() + 1)
      fail(label, QStringLiteral("needs %1 px for \"%2\", has %3").arg(widestLine(metrics, text)).arg(text.left(40)).arg(room.width()));
  }

  void comboText(QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.currentText = combo.currentText();
    // The part of the box meant for text, without the arrow. Only the current choice is measured,
    // since that is what the closed box shows.
    QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    int needed = combo.fontMetrics().horizontalAdvance(combo.currentText());
    if (!combo.itemIcon(combo.currentIndex()).isNull()) needed += combo.iconSize().width() + 4;
    if (field.width() < needed) fail(combo, QStringLiteral("cuts \"%1\"").arg(combo.currentText()));
  }

  void menuItems(QMenu& menu) {
    QFontMetrics metrics = menu.fontMetrics();
    for (QAction* action : menu.actions()) {
      // Hidden items and separators show no words.
      if (!action->isVisible() || action->isSeparator()) continue;
      if (action->property("symbol").isValid() && action->icon().isNull())
        problems << window_ + QStringLiteral(": menu item \"") + action->text() + QStringLiteral("\" has no icon");
      QString text = plain(action->text());
      int needed = metrics.horizontalAdvance(text);
      // The shortcut is drawn in the same row as the words, so both must fit; it is measured as
      // this platform writes it.
      if (!action->shortcut().isEmpty())
        needed += metrics.horizontalAdvance(action->shortcut().toString(QKeySequence::NativeText));
      QRect item = menu.actionGeometry(action);
      if (item.width() < needed || item.height() < metrics.height())
        problems << window_ + QStringLiteral(": menu item \"") + text + QStringLiteral("\" is cut");
    }
  }

  // These three hold for one walk() only. The top widget is borrowed and may be destroyed soon
  // after, so the checks must not run outside that call.
  QString window_;
  QWidget* top_ = nullptr;
  QImage shot_;
};

TEST(WindowText, EveryWindowReadsWholeInALightAndADarkPalette) {
  // Kept so that the last line can put it back: the palette belongs to the whole application and
  // would carry over into other tests.
  QPalette original = QApplication::palette();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Set before the fixture exists, so the model and its windows are made under this palette from
    // the start.
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    // Makes sure the application itself sees the palette as dark or light; otherwise both turns
    // might check the same look.
    ASSERT_EQ(MakerPalette::isDarkAppearance(), dark);
    // New for each palette, so preferences and history changed by the first walk don't reach the
    // second.
    ModelFixture fx;
    Walker walker;
    // Collected to catch a window that quietly failed to open, as the catalogue skips many of
    // those. The trim and export windows aren't asked for below, since they need ffmpeg on the
    // machine.
    QStringList visited;
    WindowCatalog(fx, [&](const QString& name, QWidget& window) {
      visited << name;
      walker.walk(name, window);
    }).walk();
    // The catalogue itself still reaches every window.
    for (const char* name : {"first-run", "permission-help", "tray-menu", "quick-access-screenshot",
                             "quick-access-recording", "quick-access-gif-menu", "area-picker-capture-text",
                             "area-picker-explain-error", "color-picker", "history", "palette",
                             "palette-disabled-chosen", "shortcut-sheet", "capture-bar", "editor-rectangle", "beautify",
                             "editor-crop-smallest", "editor-help", "editor-save-as", "agent-approval",
                             "agent-indicator", "toast", "settings-general", "settings-actions"})
      EXPECT_TRUE(visited.contains(QString::fromLatin1(name))) << name;
    // The problems of the whole walk are printed together, one to a line, and the loop still goes
    // on to the other palette.
    EXPECT_TRUE(walker.problems.isEmpty()) << walker.problems.join(u'\n').toStdString();
  }
  QApplication::setPalette(original);
}

// Every text a window shows or tells on hover names this computer's things.
class WordReader {
 public:
  QStringList problems;

  // Reads a window's words without measuring them, so it needs no picture. Hidden widgets are
  // passed over, as their text isn't shown in this state.
  void read(const QString& window, QWidget& top) {
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(&top);
    for (QWidget* w : widgets) {
      if (!w->isVisible()) continue;
      // The checks from here on aren't exclusive: a widget can have a title, a tooltip and a name
      // as well as the text of its kind, and each is read.
      check(window, w->windowTitle());
      check(window, w->toolTip());
      check(window, w->accessibleName());
      if (auto* label = qobject_cast<QLabel*>(w)) check(window, label->text());
      if (auto* button = qobject_cast<QAbstractButton*>(w)) check(window, button->text());
      if (auto* box = qobject_cast<QGroupBox*>(w)) check(window, box->title());
      if (auto* line = qobject_cast<QLineEdit*>(w)) check(window, line->placeholderText());
      // Goes through all the choices, not just the current one, since opening the list shows them.
      if (auto* combo = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i) check(window, combo->itemText(i));
      if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i) check(window, tabs->tabText(i));
      // Covers a menu's items as well as actions attached to other widgets. An action without a
      // tooltip of its own returns its text, so one bad word can be reported twice.
      for (QAction* action : w->actions()) {
        if (!action->isVisible()) continue;
        check(window, action->text());
        check(window, action->toolTip());
      }
    }
  }

 private:
  void check(const QString& window, const QString& text) {
    // Many widgets have no title, tooltip or name, so empty text is common and says nothing.
    if (text.isEmpty()) return;
    // The notch's own switch says this computer has none; the import names
    // the tool it reads.
    static const std::vector<std::string_view> allowed{
        "Notch", "Use the notch",
        "This computer's displays have no notch, so Quick Access and the recording indicator stay in the corner "
        "and the tray."};
    // Shortcut marks go first, as one in the middle of a word would keep that word from being
    // found.
    std::string plainText = plain(text).toStdString();
    // One report for each word found, with the first 80 characters around it, enough to find the
    // text in the source.
    for (const std::string& word : MacWords::found(plainText, allowed))
      problems << window + QStringLiteral(": \"") + QString::fromStdString(word) + QStringLiteral("\" in \"") +
                      QString::fromStdString(plainText).left(80) + u'"';
  }
};

// Walks once only: unlike contrast, the words don't depend on the palette.
TEST(WindowText, NoWindowNamesAMac) {
  ModelFixture fx;
  WordReader reader;
  WindowCatalog(fx, [&](const QString& name, QWidget& window) { reader.read(name, window); }).walk();
  EXPECT_TRUE(reader.problems.isEmpty()) << reader.problems.join(u'\n').toStdString();
}

}  // namespace
}  // namespace pictrove
