/*
 * Gives a short-lived sign that an agent command was performed: show() swaps the tray icon for an
 * eye and puts up a clickable notice. Each call takes a new generation number that both timers
 * carry, so a timer left from an earlier call finds itself outdated and leaves the newer display
 * alone. The notice's frame is worked out from the tray icon and the screen. Then present() tries
 * three ways in turn: a window the desktop keeps in place, the desktop's own notification, and a
 * window placed by its geometry alone. A click on either kind of notice ends in open().
 */
#include "App/Agents/AgentIndicator.h"

#include "App/SendToAgent/AgentToast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "App/Shell/MakerPalette.h"
#include "Core/Agents/AgentClientName.h"

namespace pictrove {

namespace {

// The gap to the sides of the available area; belowBar is the vertical gap, both to the area's top
// or bottom and to the tray icon.
constexpr int edgeInset = 12;
constexpr int belowBar = 8;

// The round eye the notice leads with, drawn so it needs no icon theme.
QPixmap eyePixmap(int side, QColor ink, std::optional<QColor> disc) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The eye is laid out on a 16 by 16 grid and s is one grid unit: at side 32 it is 2, so the lid
  // runs from x = 2 to x = 30.
  double s = side / 16.0;
  if (disc) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(*disc);
    painter.drawEllipse(QRectF(0, 0, side, side));
    // Over a disc the eye shrinks to 60 percent and its origin moves in by 20 percent, which keeps
    // it centred: at side 34 the unit drops from 2.125 to 1.275 and the origin lies at 6.8.
    s *= 0.6;
    painter.translate(side * 0.2, side * 0.2);
  }
  QPainterPath lid;
  lid.moveTo(1 * s, 8 * s);
  lid.quadTo(8 * s, 1 * s, 15 * s, 8 * s);
  lid.quadTo(8 * s, 15 * s, 1 * s, 8 * s);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawPath(lid);
  painter.setBrush(disc.value_or(QColor(Qt::transparent)));
  // With no disc colour to paint the ring in, Clear erases it to transparency. SourceOver has to
  // come back before the pupil is drawn, or the pupil would be erased too.
  if (!disc) painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.drawEllipse(QPointF(8 * s, 8 * s), 3 * s, 3 * s);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(8 * s, 8 * s), 1.6 * s, 1.6 * s);
  return pixmap;
}

// The notice: one clickable surface with the eye, the title and the detail.
class AgentNoticePanel final : public QWidget {
 public:
  AgentNoticePanel(const QString& title, const QString& detail, std::function<void()> open)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::X11BypassWindowManagerHint),
        open_(std::move(open)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // paintEvent() fills only a rounded rectangle; without this the corners outside it would not
    // be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("AgentNotice"));
    setWindowTitle(QStringLiteral("Pictrove Agent Notice"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(tr("Shows the file in the file manager"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(eyePixmap(34, MakerPalette::actionInk.current(), MakerPalette::action.current()));
    icon->setFixedSize(34, 34);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setWeight(QFont::DemiBold);
    titleLabel->setFont(bold);
    titleLabel->setStyleSheet(QStringLiteral("color: %1").arg(MakerPalette::ink.current().name()));
    auto* detailLabel = new QLabel(detail);
    detailLabel->setTextFormat(Qt::PlainText);
    QFont small = detailLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    detailLabel->setFont(small);
    detailLabel->setStyleSheet(QStringLiteral("color: %1").arg(MakerPalette::muted.current().name()));
    lines->addWidget(titleLabel);
    lines->addWidget(detailLabel);
    row->addLayout(lines, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = MakerPalette::canvas.current();
    fill.setAlphaF(0.96f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press dragged off the notice and let go outside does nothing. open_ runs while this
    // handler is still on the stack, so what it calls must not delete the panel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) open_();
  }

 private:
  std::function<void()> open_;
};

}  // namespace

// open() calls reveal and showSettings unchecked, so both must be set; present() tests the other
// two, which may be empty.
AgentIndicator::AgentIndicator(std::function<void(const std::filesystem::path&)> reveal,
                               std::function<void()> showSettings,
                               std::function<bool(QWindow&, const QRect&, ScreenCorner)> keepInPlace,
                               ThroughDesktop throughDesktop)
    : reveal_(std::move(reveal)),
      showSettings_(std::move(showSettings)),
      keepInPlace_(std::move(keepInPlace)),
      throughDesktop_(std::move(throughDesktop)) {}

// Defined here because the header only forward-declares QWidget, and panel_ needs the complete
// type to delete it.
AgentIndicator::~AgentIndicator() = default;

AgentIndicator::ThroughDesktop AgentIndicator::throughNotices(AgentToast& toast) {
  // Holds a reference to the toast, which must therefore outlive the returned function. On false
  // nothing was shown, and present() goes on to its own window.
  return [&toast](const QString& title, const QString& detail, std::function<void()> open) {
    if (!toast.throughDesktopNow()) return false;
    toast.show(title + QStringLiteral(". ") + detail, QStringLiteral("eye"), shownMilliseconds / 1000.0,
               {tr("Show"), std::move(open)});
    return true;
  };
}

// Not owned: the QPointer turns null when the item is deleted, so each use tests it first.
void AgentIndicator::setStatusItem(QSystemTrayIcon* statusItem) { statusItem_ = statusItem; }

QIcon AgentIndicator::eyeIcon() {
  // Built once, since copies of a QIcon share its cacheKey and flashMenuBar() knows the eye by
  // that key. An eye made afresh for each call would be taken for the resting icon.
  static const QIcon icon = [] {
    QIcon made;
    for (int side : {16, 22, 24, 32, 48, 64}) made.addPixmap(eyePixmap(side, MakerPalette::accent.resolved(true), {}));
    return made;
  }();
  return icon;
}

std::string AgentIndicator::title(const std::string& client, const AgentCommand& command) {
  const std::string name = AgentClientName::displayName(client);
  // Only a shot of a window has its own wording among shots; the others fall through to the last
  // line, as does an action not tested for here.
  const auto& action = command.action.value;
  if (const auto* shot = std::get_if<AgentAction::Shot>(&action))
    if (std::holds_alternative<AgentShotTarget::Window>(shot->target.value)) return name + " captured a window";
  if (std::holds_alternative<AgentAction::Record>(action)) return name + " recorded a clip";
  if (std::holds_alternative<AgentAction::Edit>(action) || std::holds_alternative<AgentAction::Pair>(action))
    return name + " made a new file from a capture";
  return name + " captured the screen";
}

std::string AgentIndicator::detail(const AgentCommand& command) {
  if (command.isRedacted()) return "Sensitive info hidden. See Settings, Agents.";
  return "Not redacted. See Settings, Agents.";
}

QRect AgentIndicator::noticeFrame(const QRect& available, const std::optional<QRect>& icon) {
  int x = available.x() + available.width() - noticeWidth - edgeInset;
  if (icon && icon->isValid()) {
    // Centred under the icon, then held inside both edges. In an area from 0 to 1920, an icon at
    // 1700, 24 wide, gives 1712 - 150 = 1562; one at 1880 would give 1742 and is held at 1608.
    int centred = std::max(icon->x() + icon->width() / 2 - noticeWidth / 2, available.x() + edgeInset);
    x = std::min(x, centred);
  }
  // A tray on the lower half of the screen (a panel at the bottom, or low on
  // a side) has the notice above it, at the bottom of the available area.
  // A panel that reserves no room leaves its icon inside that area: the
  // notice then keeps clear of the icon, which stays there to be clicked.
  int y = available.y() + belowBar;
  if (!icon || !icon->isValid()) return {x, y, noticeWidth, noticeHeight};
  const bool low = icon->center().y() > available.center().y();
  // In an area from 0 to 1080 this gives 1080 - 8 - 58 = 1014. An icon inside it at y = 1048 would
  // be covered, so the notice moves up to 1048 - 8 - 58 = 982.
  if (low) y = available.y() + available.height() - belowBar - noticeHeight;
  if (QRect(x, y, noticeWidth, noticeHeight).intersects(*icon))
    y = low ? icon->y() - belowBar - noticeHeight : icon->y() + icon->height() + belowBar;
  return {x, y, noticeWidth, noticeHeight};
}

void AgentIndicator::show(const std::string& client, const AgentCommand& command,
                          const std::optional<std::filesystem::path>& file, const std::optional<QImage>&) {
  // Raised before anything is shown, so timers still pending from the last notice are outdated
  // from here on.
  int generation = ++generation_;
  flashMenuBar(generation);

  std::optional<QRect> icon;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (statusItem_) {
    QRect geometry = statusItem_->geometry();
    if (geometry.isValid()) {
      icon = geometry;
      if (QScreen* under = QGuiApplication::screenAt(geometry.center())) screen = under;
    }
  }
  QRect available = screen ? screen->availableGeometry() : QRect();
  // No notch on this desktop, so the thumbnail never flies first.
  // Kept from the top right, or from the bottom right above a low tray.
  QRect frame = noticeFrame(available, icon);
  // Read from the finished frame, so that the corner given to keepInPlace_ agrees with where the
  // frame lies.
  ScreenCorner corner =
      frame.center().y() > available.center().y() ? ScreenCorner::bottomRight : ScreenCorner::topRight;
  present(QString::fromStdString(title(client, command)), QString::fromStdString(detail(command)), file, frame, corner,
          generation);
}

void AgentIndicator::flashMenuBar(int generation) {
  if (!statusItem_) return;
  QIcon eye = eyeIcon();
  // What it showed comes back after: the icon drawn for this desktop's panel,
  // also after a flash that ran into another.
  if (statusItem_->icon().cacheKey() != eye.cacheKey()) resting_ = statusItem_->icon();
  statusItem_->setIcon(eye);
  statusItem_->setToolTip(tr("An agent captured"));
  const qint64 shown = eye.cacheKey();
  QTimer::singleShot(shownMilliseconds, this, [this, generation, shown] {
    // A newer flash, or whatever set the icon since, owns it now.
    if (generation != generation_ || !statusItem_ || statusItem_->icon().cacheKey() != shown) return;
    statusItem_->setIcon(resting_);
    statusItem_->setToolTip(QStringLiteral("Pictrove"));
  });
}

void AgentIndicator::present(const QString& title, const QString& detail,
                             const std::optional<std::filesystem::path>& file, const QRect& frame, ScreenCorner corner,
                             int generation) {
  if (panel_) panel_->hide();
  auto panel = std::make_unique<AgentNoticePanel>(title, detail, [this, file] { open(file); });
  // Its own size, which a desktop that tiles other windows floats.
  panel->setFixedSize(frame.size());
  // Creates the native window now; before that windowHandle() would be null, and keepInPlace_
  // needs the window before it is shown.
  panel->winId();
  QWindow* window = panel->windowHandle();
  if (!keepInPlace_ || window == nullptr || !keepInPlace_(*window, frame, corner)) {
    if (throughDesktop_ && throughDesktop_(title, detail, [this, file] { open(file); })) {
      panel.reset();
      Q_EMIT noticeShown(title, detail);
      return;
    }
    panel->setGeometry(frame);
  }
  panel->show();
  panel_ = std::move(panel);
  Q_EMIT noticeShown(title, detail);
  // With notices at 0 and 3 seconds, the first timer fires at 4, sees a newer generation and does
  // nothing; the second notice then stays until 7.
  QTimer::singleShot(shownMilliseconds, this, [this, generation] {
    if (generation != generation_ || !panel_) return;
    panel_->hide();
    panel_.reset();
  });
}

void AgentIndicator::open(const std::optional<std::filesystem::path>& file) {
  // Hidden, not deleted: the click comes from the panel's own mouse handler, and `file` lives in
  // the callback that the panel holds.
  if (panel_) panel_->hide();
  std::error_code error;
  // The error_code overload doesn't throw; a file that is gone or can't be checked leads to the
  // settings instead.
  if (file && std::filesystem::exists(*file, error)) {
    reveal_(*file);
    return;
  }
  showSettings_();
}

}  // namespace pictrove
