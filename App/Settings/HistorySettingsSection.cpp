/*
 * Adds the history rows to a settings form and turns edits of them into stored preferences. The
 * Keep picker's limited row and the number field both lead to request, which either stores the new
 * limit at once or opens a question whose answer goes to keep or cancelLimit. Until that answer
 * the wanted limit sits in pendingLimit_ and isn't stored, while draft_ holds the number the field
 * shows. The clear button opens a question of its own, and changes reported by the history service
 * refresh that button and the space used.
 */
#include "App/Settings/HistorySettingsSection.h"
#include "App/History/HistoryService.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "App/Settings/SettingsForm.h"
#include "Core/Base/ByteCountText.h"
#include "Core/History/HistoryLimitRequest.h"

namespace pictrove {

HistorySettingsSection::HistorySettingsSection(SettingsForm& form, HistoryService& service,
                                               std::function<void()> showHistory)
    : QObject(&form), form_(form), history_(service) {
  QFormLayout* history = form.section(tr("History"));
  form.toggle(history, tr("Keep a history of captures"), [](CapturePreferences& p) -> bool& { return p.keepHistory; });

  auto* keep = new QComboBox;
  keep->setObjectName(QStringLiteral("historyKeep"));
  keep->addItems({tr("The last captures"), tr("Unlimited")});
  history->addRow(tr("Keep"), keep);
  form.follow([keep](const CapturePreferences& p) {
    QSignalBlocker block(keep);
    keep->setCurrentIndex(p.historyUnlimited ? 1 : 0);
  });
  // activated fires for a user's choice but not for setCurrentIndex, so following the preferences
  // can't loop back here. Unlimited is stored straight away; going back to a limit passes through
  // request, since it may cost copies. Choosing the limited row while already limited does
  // nothing.
  connect(keep, &QComboBox::activated, this, [this](int index) {
    if (index == 1) {
      form_.change([](CapturePreferences& p) { p.historyUnlimited = true; });
    } else if (form_.preferences().historyUnlimited) {
      request(form_.preferences().historyLimit, true);
    }
  });

  limitField_ = new QLineEdit;
  limitField_->setObjectName(QStringLiteral("historyLimit"));
  limitField_->setAccessibleName(tr("Number of captures"));
  limitField_->setAlignment(Qt::AlignRight);
  limitField_->setFixedWidth(80);
  history->addRow(tr("Number of captures"), limitField_);
  form.showWhen(history, limitField_, [](const CapturePreferences& p) { return !p.historyUnlimited; });
  // editingFinished comes on Return and on loss of focus, so a number counts once the user is done
  // with it, not at each digit.
  connect(limitField_, &QLineEdit::editingFinished, this, &HistorySettingsSection::limitEdited);

  usage_ = new QLabel;
  usage_->setObjectName(QStringLiteral("historyUsage"));
  history->addRow(tr("Space used"), usage_);

  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto* show = new QPushButton(tr("Show History\u2026"));
  show->setObjectName(QStringLiteral("showHistory"));
  row->addWidget(show);
  connect(show, &QPushButton::clicked, this, [showHistory = std::move(showHistory)] { showHistory(); });
  auto* clear = new QPushButton(tr("Clear History\u2026"));
  clear->setObjectName(QStringLiteral("clearHistory"));
  row->addWidget(clear);
  row->addStretch();
  history->addRow(buttons);
  connect(clear, &QPushButton::clicked, this, &HistorySettingsSection::askToClear);

  form.caption(history, [](const CapturePreferences& p) {
    return tr("History keeps its own copy of each capture, so the ones you only copied aren't lost. Past the limit the "
              "oldest copies are deleted; files you saved in your folders are never deleted. Copies of files on the "
              "same disk share their space. Open it with %1.")
        .arg(shortcutText(p, HotkeyAction::showHistory, tr("the menu")));
  });

  auto followHistory = [this, clear] {
    clear->setEnabled(!history_.history().entries.empty());
    measureUsage();
  };
  followHistory();
  connect(&history_, &HistoryService::historyChanged, this, followHistory);
  draft_ = form.preferences().historyLimit;
  showDraft();
}

// Grouped as the locale writes it, for example 1,000 in US English; limitEdited reads the text
// with the same locale, so a shown number parses back.
void HistorySettingsSection::showDraft() { limitField_->setText(QLocale().toString(static_cast<qlonglong>(draft_))); }

void HistorySettingsSection::limitEdited() {
  // Opening the question takes the focus from the field, which can fire editingFinished again;
  // without this a second question could open over the first.
  if (pendingLimit_) return;
  bool ok = false;
  qlonglong typed = QLocale().toLongLong(limitField_->text().trimmed(), &ok);
  // Text that isn't a whole number, an empty field included, stores nothing and gives way to the
  // last draft.
  if (!ok) {
    showDraft();
    return;
  }
  request(typed, false);
}

void HistorySettingsSection::request(std::int64_t value, bool leavingUnlimited) {
  const CapturePreferences& p = form_.preferences();
  HistoryLimitRequest r = HistoryLimitRequest::make(value, leavingUnlimited, p, history_.history().entries.size());
  // The draft takes the limit that make returned rather than the raw value, so the field shows
  // what would be stored.
  draft_ = r.limit;
  showDraft();
  if (!r.asks) {
    form_.change([&](CapturePreferences& next) { HistoryLimitRequest::store(r.limit, next); });
    return;
  }
  pendingLimit_ = r.limit;
  std::int64_t removed = HistoryLimitRequest::removedBy(r.limit, history_.history().entries.size());
  question_ = ask(tr("Keep only the last %1 captures?").arg(r.limit),
                  tr("History's copies of the %1 oldest captures are deleted. Files you saved in your folders stay.")
                      .arg(removed));
  QPushButton* keep = question_->addButton(tr("Keep %1").arg(r.limit), QMessageBox::DestructiveRole);
  question_->addButton(QMessageBox::Cancel);
  // Cancel is the default, so a stray Return deletes nothing.
  question_->setDefaultButton(QMessageBox::Cancel);
  question_->setAttribute(Qt::WA_DeleteOnClose);
  // Closing the box without the Keep button, by Esc for instance, counts as cancel. The pointer is
  // cleared first, so question() is null by the time the preferences change.
  connect(question_, &QMessageBox::finished, this, [this, keep] {
    bool kept = question_ && question_->clickedButton() == keep;
    question_.clear();
    // this-> is needed: the captured button of the same name hides the method.
    if (kept) this->keep();
    else cancelLimit();
  });
  question_->open();
}

QMessageBox* HistorySettingsSection::ask(const QString& title, const QString& message) {
  auto* box = new QMessageBox(form_.window());
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(tr("Pictrove"));
  box->setTextFormat(Qt::PlainText);
  box->setText(title);
  box->setInformativeText(message);
  return box;
}

void HistorySettingsSection::keep() {
  if (!pendingLimit_) return;
  // Copied out and reset before the change, so handlers that run during it no longer see a pending
  // limit.
  std::int64_t limit = *pendingLimit_;
  pendingLimit_.reset();
  form_.change([&](CapturePreferences& p) { HistoryLimitRequest::store(limit, p); });
  draft_ = form_.preferences().historyLimit;
  showDraft();
}

void HistorySettingsSection::cancelLimit() {
  pendingLimit_.reset();
  draft_ = form_.preferences().historyLimit;
  showDraft();
  // The Keep picker shows the stored choice again.
  form_.redraw();
}

void HistorySettingsSection::askToClear() {
  std::size_t count = history_.history().entries.size();
  question_ = ask(tr("Clear History?"), tr("This deletes History's copies of %1 captures. Files you saved in your "
                                             "folders stay where they are.")
                                              .arg(count));
  QPushButton* clear = question_->addButton(tr("Clear History"), QMessageBox::DestructiveRole);
  question_->addButton(QMessageBox::Cancel);
  question_->setDefaultButton(QMessageBox::Cancel);
  question_->setAttribute(Qt::WA_DeleteOnClose);
  connect(question_, &QMessageBox::finished, this, [this, clear] {
    bool cleared = question_ && question_->clickedButton() == clear;
    question_.clear();
    if (cleared) history_.clearHistory();
  });
  question_->open();
}

void HistorySettingsSection::measureUsage() {
  std::vector<std::string> ids;
  for (const HistoryEntry& entry : history_.history().entries) ids.push_back(entry.id.string());
  // Equal ids mean the same entries in the same order, so the space isn't measured again.
  // measured_ is needed for an empty history: its list equals the initial measuredIDs_, and the
  // first measurement would be skipped.
  if (measured_ && ids == measuredIDs_) return;
  measured_ = true;
  measuredIDs_ = ids;
  // If the label is gone when the answer comes, the QPointer is null and the answer is dropped.
  QPointer<QLabel> label = usage_;
  history_.historyDiskUsage(this, [label](std::int64_t bytes) {
    if (label) label->setText(QString::fromStdString(ByteCountText::file(bytes)));
  });
}

}  // namespace pictrove
