/*
 * Shows a short notice either as the desktop's notification or as a small window near the bottom
 * of the screen under the pointer. The public show calls all lead to showToast(), which offers the
 * notice to the desktop first and builds a ToastView only if that declines. The view wraps and
 * measures its text before its size is fixed, and deletes itself once closed. `shown_` and
 * `shownNotice_` keep the last notice of each kind, for the next one to replace and for close() to
 * take down.
 */
#include "App/SendToAgent/AgentToast.h"

#include <cstdint>
#include <optional>

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "Core/Base/FilePath.h"
#include "Platform/DesktopNotifications.h"

namespace pictrove {

namespace {

constexpr int maxWidth = 420;
constexpr int maxLines = 3;
constexpr int iconSide = 16;
constexpr int spacing = 6;
constexpr int aboveBottom = 48;

// The text as it is laid out in `width`, cut after the last line that fits,
// which then ends in an ellipsis.
QString fitted(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  // A word is broken only when it is too wide for a line by itself, as a long path can be.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  int lastStart = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The last permitted line isn't taken from the layout: only its start is kept, with an empty
    // placeholder, and everything from there on is elided below.
    if (lines.size() == maxLines - 1) {
      lastStart = line.textStart();
      lines.append(QString());
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  if (lines.size() == maxLines) {
    QFontMetrics metrics(font);
    // elidedText() returns a text that fits unchanged, so one that needs exactly three lines gets
    // no ellipsis. simplified() first turns runs of whitespace into single spaces.
    lines.last() = metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
  }
  return lines.join(QLatin1Char('\n'));
}

// How many lines the text takes in `width`.
int lineCount(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

// The narrowest width up to `width` that keeps the text on as few lines as
// `width` does, so that a wrapped text's lines come out even and no word is
// left alone on the last one.
int balancedWidth(const QString& text, const QFont& font, int width) {
  int lines = lineCount(text, font, width);
  // One line has nothing to balance, and a text past the limit is going to be cut, so it keeps the
  // full width.
  if (lines <= 1 || lines > maxLines) return width;
  // A binary search in which `high` is always a width known to keep the line count. For two lines
  // in 398 pixels it starts at 199 to 398 and tries 298: if two lines still suffice, `high`
  // becomes 298, otherwise `low` becomes 299.
  int low = width / lines, high = width;
  while (low < high) {
    int middle = (low + high) / 2;
    if (lineCount(text, font, middle) <= lines) high = middle;
    else low = middle + 1;
  }
  return high;
}

class ToastView : public QWidget {
 public:
  ToastView(const QString& text, const QString& symbol, std::optional<AgentToast::Action> action)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus |
                             (action ? Qt::WindowFlags() : Qt::WindowTransparentForInput)) {
    // close() is thereby enough to get rid of the view, whether the timer, the button or
    // AgentToast calls it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Clicks go through to what lies below, unless there is a button to click.
    if (!action) setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("AgentToast"));
    // Its words name the window too, for screen readers and window lists.
    setWindowTitle(text);
    auto* layout = new QHBoxLayout(this);
    // The capsule's own padding inside the window's margin.
    layout->setContentsMargins(8 + 16, 8 + 10, 8 + 16, 8 + 10);
    layout->setSpacing(spacing);
    QColor ink = MakerPalette::ink.current();
    auto* icon = new QLabel(this);
    icon->setPixmap(Symbols::icon(symbol.toStdString(), ink).pixmap(iconSide, iconSide));
    icon->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("ToastText"));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QPushButton* button = nullptr;
    // Without a button the text may take 420 - 16 - 6 = 398 pixels. A button 90 wide leaves 398 -
    // 90 - 6 = 302. The layout's margins of 24 on each side come on top.
    int room = maxWidth - iconSide - spacing;
    if (action) {
      button = new QPushButton(action->title, this);
      button->setObjectName(QStringLiteral("ToastAction"));
      button->setFocusPolicy(Qt::NoFocus);
      button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; "
                                           "padding: 3px 12px; }")
                                .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name()));
      room -= button->sizeHint().width() + spacing;
      connect(button, &QPushButton::clicked, this, [this, run = std::move(action->run)] {
        // Closing only schedules the deletion, so this lambda and its `run` are still alive for
        // the call that follows.
        close();
        if (run) run();
      });
    }
    // The same font and room serve for balancing and fitting, so the breaks written into the label
    // match those measured. The font must be set before this.
    label->setText(fitted(text, font, balancedWidth(text, font, room)));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    if (button != nullptr) layout->addWidget(button, 0, Qt::AlignVCenter);
    // The capsule is computed from the widget's rectangle, so the size has to be settled before
    // the mask is made from it.
    adjustSize();
    // Its own size, which a desktop that tiles other windows floats.
    setFixedSize(size());
    // Nothing is see-through without a compositor: the window is the capsule.
    setMask(QRegion(capsule().toFillPolygon().toPolygon()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = MakerPalette::paper.current();
    QColor tint = MakerPalette::canvas.current();
    // Mixes 65 % of the first colour with 35 % of the second. The weights add up to 1, so each
    // channel stays in range: 1.0 and 0.0 give 0.65.
    fill = QColor::fromRgbF(fill.redF() * 0.65 + tint.redF() * 0.35, fill.greenF() * 0.65 + tint.greenF() * 0.35,
                            fill.blueF() * 0.65 + tint.blueF() * 0.35);
    painter.fillPath(capsule(), fill);
    painter.setPen(QPen(MakerPalette::rule.current(), 1));
    painter.drawPath(capsule());
  }

 private:
  QPainterPath capsule() const {
    // Both the mask and the painting use this path, which keeps the drawn edge in line with the
    // window's shape. The radius is half the height up to 22: a box 36 high gets 18 and fully
    // round ends, one 60 high gets 22.
    QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
    double radius = std::min(box.height() / 2, 22.0);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
  }
};

}  // namespace

AgentToast::AgentToast() = default;

AgentToast::~AgentToast() { delete shown_.data(); }

// Asked anew for each notice, since the answer of `windowShows_` may change. Without a
// notification service or without that function, the window is used.
bool AgentToast::throughDesktopNow() const { return notifications_ != nullptr && windowShows_ && !windowShows_(); }

// The notice as the desktop's notification; false where it takes the window.
bool AgentToast::showThroughDesktop(const QString& text, std::optional<Action>& action) {
  // Returns before `action` is touched, so showToast() can still move it into the window.
  if (!throughDesktopNow()) return false;
  DesktopNotice notice;
  notice.title = "Pictrove";
  notice.body = text.toStdString();
  if (action) {
    // By the desktop's notification protocol, "default" stands for a click on the notification
    // itself and needs no label; "run" is the visible button. Both lead to the same function, and
    // other keys do nothing.
    notice.actions.push_back({"default", ""});
    notice.actions.push_back({"run", action->title.toStdString()});
    notice.chosen = [run = std::move(action->run)](const std::string& key, const std::string&) {
      if ((key == "run" || key == "default") && run) run();
    };
  }
  // A new notice replaces the one still shown, as the window does.
  shownNotice_ = notifications_->show(std::move(notice), shownNotice_);
  return true;
}

// `symbol` and `seconds` matter to the window alone; the desktop's notification receives neither.
void AgentToast::showToast(const QString& text, const QString& symbol, double seconds, std::optional<Action> action) {
  if (showThroughDesktop(text, action)) return;
  if (shown_) {
    shown_->hide();
    // Deletion is deferred because a button's action may itself show a new notice, and the old
    // view's click handler is then still running.
    shown_->deleteLater();
  }
  auto* toast = new ToastView(text, symbol, std::move(action));
  // The label holds the text with line breaks and perhaps an ellipsis; currentMessage() reads the
  // full text from this property.
  toast->setProperty("message", text);
  QPoint pointer = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(pointer);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    QRect visible = screen->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In an area 1040 high
    // starting at 0, a toast 56 high lands at 1039 + 1 - 48 - 56 = 936.
    toast->move(visible.center().x() - toast->width() / 2, visible.bottom() + 1 - aboveBottom - toast->height());
  } else {
    toast->move(0, 0);
  }
  toast->show();
  shown_ = toast;
  // The timer belongs to this notice: a replaced one takes its timer with it.
  QTimer::singleShot(int(seconds * 1000), toast, [toast] { toast->close(); });
}

void AgentToast::show(const QString& text, const QString& symbol, double seconds) {
  showToast(text, symbol, seconds, std::nullopt);
}

void AgentToast::show(const QString& text, const QString& symbol, double seconds, Action action) {
  showToast(text, symbol, seconds, std::move(action));
}

void AgentToast::showSaved(const std::filesystem::path& file, const std::filesystem::path& home, const QString& symbol,
                           double seconds, std::function<void()> reveal) {
  const QString folder = QString::fromStdString(FilePath::abbreviatingHome(file.parent_path().string(), home.string()));
  show(QObject::tr("Saved %1 in %2").arg(QString::fromStdString(file.filename().string()), folder), symbol, seconds,
       {QObject::tr("Show in Folder"), std::move(reveal)});
}

void AgentToast::close() {
  if (shown_) shown_->close();
  // Zero stands for no notice, so a second close() doesn't ask the desktop again.
  if (notifications_ != nullptr && shownNotice_ != 0) notifications_->close(shownNotice_);
  shownNotice_ = 0;
}

QWidget* AgentToast::current() const { return shown_; }
QString AgentToast::currentMessage() const { return shown_ ? shown_->property("message").toString() : QString(); }

void AgentToast::useDesktopNotices(DesktopNotifications* notifications, std::function<bool()> windowShows) {
  notifications_ = notifications;
  windowShows_ = std::move(windowShows);
  // An id means something only to the service that gave it, so it must not be passed to the new
  // one. The service is held as a plain pointer and not owned here: it has to outlive its use, and
  // null switches back to the window.
  shownNotice_ = 0;
}

}  // namespace pictrove
