/*
 * Builds the whole panel in the constructor, from the header through the notes to the button, and
 * changes nothing afterwards. Colours are read once through `paint`, `checkMark` and the card's
 * style sheet, so a later change of palette needs a new view. Widgets are made without a parent
 * and get one from the layout they join, so Qt deletes them with the view.
 */
#include "SibraKit/SibraWhatsNew/WhatsNewView.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "SibraKit/SibraStyle/SibraPalette.h"
#include "SibraKit/SibraWhatsNew/InlineMarkdown.h"

namespace pictrove {

namespace {

// A notes line: its translation when there is one, its inline Markdown drawn.
QLabel* notesLabel(const std::string& line) {
  // The whole line, Markdown included, is the key of its translation. Without a translation Qt
  // hands the line back, and the markup is converted only after that.
  QString text = QCoreApplication::translate("ReleaseNotes", line.c_str());
  auto* label = new QLabel(QString::fromStdString(InlineMarkdown::html(text.toStdString())));
  // Set outright, because a line without tags could be taken for plain text and show its entities,
  // such as &amp;, as written.
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setOpenExternalLinks(true);
  label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  return label;
}

// Starts from the widget's present palette, so roles set earlier stay: the button below is painted
// twice, once for each role.
void paint(QWidget* widget, const AdaptiveColor& color, QPalette::ColorRole role = QPalette::WindowText) {
  QPalette palette = widget->palette();
  palette.setColor(role, color.current());
  widget->setPalette(palette);
}

// A check on an accent disc, the mark of each item.
QPixmap checkMark(int side) {
  // Twice the pixels at a ratio of 2, so drawing still uses 0 to `side`. With side 16 the pixmap
  // is 32 pixels wide and the check starts at 4.48, 8.32.
  QPixmap pixmap(side * 2, side * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(SibraPalette::accent.current());
  painter.drawEllipse(QRectF(0, 0, side, side));
  QPainterPath check;
  check.moveTo(side * 0.28, side * 0.52);
  check.lineTo(side * 0.44, side * 0.68);
  check.lineTo(side * 0.74, side * 0.34);
  painter.setPen(QPen(SibraPalette::accentInk.current(), side * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Without this the open path would be filled as if it were closed.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(check);
  return pixmap;
}

QFont scaled(QFont font, double factor, bool bold = false) {
  // Changes its own copy of the font: 10 points at a factor of 1.5 become 15.
  font.setPointSizeF(font.pointSizeF() * factor);
  font.setBold(bold);
  return font;
}

}  // namespace

WhatsNewView::WhatsNewView(const QString& appName, const QString& version, const std::optional<ReleaseNotes>& notes,
                           const QIcon& icon, std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
  setMaximumWidth(520);
  // A plain child widget doesn't fill its background by itself, so the Window colour set next
  // would not show.
  setAutoFillBackground(true);
  paint(this, SibraPalette::paper, QPalette::Window);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  if (!icon.isNull()) {
    auto* picture = new QLabel;
    picture->setPixmap(icon.pixmap(52, 52));
    header->addWidget(picture);
  }
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(tr("What's New in %1").arg(appName));
  // Plain text keeps a name with markup characters from being read as rich text.
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("whatsNewTitle"));
  title->setFont(scaled(title->font(), 1.5, true));
  paint(title, SibraPalette::ink);
  auto* versionLabel = new QLabel(tr("Version %1").arg(version));
  versionLabel->setTextFormat(Qt::PlainText);
  versionLabel->setObjectName(QStringLiteral("whatsNewVersion"));
  paint(versionLabel, SibraPalette::muted);
  titles->addWidget(title);
  titles->addWidget(versionLabel);
  header->addLayout(titles, 1);
  column->addLayout(header);

  if (notes) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("notesCard"));
    QColor glass = SibraPalette::canvas.current();
    glass.setAlphaF(0.3);
    // The selector names the card alone, so the labels inside don't take on its background.
    // HexArgb keeps the alpha, which the default form of the name leaves out.
    card->setStyleSheet(QStringLiteral("#notesCard { background: %1; border-radius: 14px; }")
                            .arg(glass.name(QColor::HexArgb)));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(10);
    for (const std::string& item : notes->items) {
      auto* row = new QHBoxLayout;
      row->setSpacing(10);
      auto* check = new QLabel;
      check->setPixmap(checkMark(16));
      // Aligned to the top, the mark stays beside the first line when the text wraps.
      row->addWidget(check, 0, Qt::AlignTop);
      QLabel* text = notesLabel(item);
      text->setObjectName(QStringLiteral("notesItem"));
      paint(text, SibraPalette::body);
      // The stretch gives the text all the width the mark leaves.
      row->addWidget(text, 1);
      rows->addLayout(row);
    }
    column->addWidget(card);
    for (const std::string& paragraph : notes->paragraphs) {
      QLabel* text = notesLabel(paragraph);
      text->setObjectName(QStringLiteral("notesParagraph"));
      paint(text, SibraPalette::muted);
      column->addWidget(text);
    }
  } else {
    // Absent notes still give a full panel, with this line in place of the card.
    auto* missing = new QLabel(tr("The notes for this version aren't in this build."));
    missing->setObjectName(QStringLiteral("notesMissing"));
    paint(missing, SibraPalette::muted);
    column->addWidget(missing);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = new QPushButton(tr("Done"));
  done->setObjectName(QStringLiteral("whatsNewDone"));
  done->setDefault(true);
  done->setAutoDefault(true);
  paint(done, SibraPalette::action, QPalette::Button);
  paint(done, SibraPalette::actionInk, QPalette::ButtonText);
  // With `this` as context the connection ends with the view. The view doesn't close itself; that
  // is left to `close`, which may be empty.
  connect(done, &QPushButton::clicked, this, [close = std::move(close)] {
    if (close) close();
  });
  buttons->addWidget(done);
  column->addLayout(buttons);
}

}  // namespace pictrove
