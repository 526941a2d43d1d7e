/*
 * Builds a dialog that asks for a target size, where a list of places and a number box describe
 * the same value. The box decides: bytes() reads it alone. Choosing a place writes its size into
 * the box, and a change of the box selects the matching place in the list. The row for another
 * size must stay last, as sizeChanged falls back to it.
 */
#include "App/Compression/CompressSizeQuestion.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CompressionEngine/Core/DestinationPreset.h"
#include "Core/Base/ByteCountText.h"

namespace pictrove {

namespace {

constexpr double bytesPerMB = 1000000;

const std::vector<engine::DestinationPreset>& placesFor(CaptureKind kind) {
  return kind == CaptureKind::screenshot ? engine::DestinationPreset::imageDefaults()
                                         : engine::DestinationPreset::defaults();
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::int64_t CompressSizeQuestion::smallest(CaptureKind kind) {
  // A video below half a megabyte isn't worth watching; a picture can be tiny.
  return kind == CaptureKind::screenshot ? 50000 : 500000;
}

CompressSizeQuestion::CompressSizeQuestion(const QString& fileName, std::optional<std::int64_t> fileBytes,
                                           CaptureKind kind, std::int64_t offered) {
  setObjectName(QStringLiteral("compressSizeQuestion"));
  setWindowTitle(tr("Compress to Size"));
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing the question must not count as the last window closing, which could end the
  // application.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(12);

  auto* question = new QLabel(
      fileBytes ? tr("How small should the copy of %1 be? It's %2 now; the file itself stays as it is.")
                      .arg(fileName, text(ByteCountText::file(*fileBytes)))
                : tr("How small should the copy of %1 be? The file itself stays as it is.").arg(fileName));
  question->setObjectName(QStringLiteral("question"));
  // A file name may hold characters that look like markup; as plain text they show unchanged.
  question->setTextFormat(Qt::PlainText);
  question->setWordWrap(true);
  column->addWidget(question);

  auto* form = new QFormLayout;
  places_ = new QComboBox;
  places_->setObjectName(QStringLiteral("places"));
  for (const engine::DestinationPreset& place : placesFor(kind)) {
    const QString size = text(ByteCountText::file(place.maximumBytes));
    // A place named by nothing but its size is shown once, without the size repeated in brackets.
    places_->addItem(text(place.name) == size ? size : tr("%1 (%2)").arg(text(place.name), size),
                     QVariant::fromValue<qlonglong>(place.maximumBytes));
  }
  // The invalid QVariant marks this row as having no size of its own, which placeChosen tests for.
  places_->addItem(tr("Another size"), QVariant());
  form->addRow(tr("For:"), places_);
  size_ = new QDoubleSpinBox;
  size_->setObjectName(QStringLiteral("size"));
  size_->setDecimals(2);
  size_->setRange(double(smallest(kind)) / bytesPerMB, 2000);
  size_->setSingleStep(kind == CaptureKind::screenshot ? 0.5 : 5);
  size_->setSuffix(tr(" MB"));
  // An offer below the smallest is raised, and the box clamps one above 2000 MB. The box also
  // rounds to two decimals, so 1,234,567 bytes becomes 1.23 MB.
  size_->setValue(double(std::max(offered, smallest(kind))) / bytesPerMB);
  form->addRow(tr("Size:"), size_);
  column->addLayout(form);

  auto* buttons = new QDialogButtonBox;
  compress_ = buttons->addButton(tr("Compress"), QDialogButtonBox::AcceptRole);
  compress_->setObjectName(QStringLiteral("compress"));
  compress_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Called by hand once, as the box got its value before its signal was connected.
  sizeChanged();
  // activated is sent only for the person's own choice, so setCurrentIndex in sizeChanged doesn't
  // lead back to placeChosen.
  connect(places_, &QComboBox::activated, this, &CompressSizeQuestion::placeChosen);
  connect(size_, &QDoubleSpinBox::valueChanged, this, &CompressSizeQuestion::sizeChanged);
  setMinimumWidth(420);
}

// Rounds instead of truncating, as the product can land just under a whole number: 1.23 MB must
// give 1,230,000 bytes, not 1,229,999.
std::int64_t CompressSizeQuestion::bytes() const { return std::llround(size_->value() * bytesPerMB); }

void CompressSizeQuestion::placeChosen(int index) {
  const QVariant bytes = places_->itemData(index);
  if (bytes.isValid()) size_->setValue(double(bytes.toLongLong()) / bytesPerMB);
  else size_->setFocus();
}

void CompressSizeQuestion::sizeChanged() {
  // The place whose size it is, else "Another size".
  int match = places_->count() - 1;
  // Stops before the last row, whose empty data would read as 0.
  for (int i = 0; i + 1 < places_->count(); ++i)
    if (places_->itemData(i).toLongLong() == bytes()) match = i;
  places_->setCurrentIndex(match);
}

}  // namespace pictrove
