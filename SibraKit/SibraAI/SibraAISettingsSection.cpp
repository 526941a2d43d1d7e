/*
 * Builds the settings form once, with rows for every sort of engine, and lets redraw() decide
 * which of them show and what they say. User actions go to the facade, and its signals lead back
 * to redraw(), so the widgets follow the facade's state. The section itself keeps only what the
 * facade doesn't know: the key and model drafts, the last test result, a failed save and whether
 * the key is shown.
 */
#include "SibraKit/SibraAI/SibraAISettingsSection.h"

#include "SibraKit/SibraStyle/SibraPalette.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace sibra {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

namespace colors = pictrove::SibraPalette;

// Takes the colour that holds at this moment; the label keeps it until it is painted again.
void paint(QLabel* label, const pictrove::AdaptiveColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color.current());
  label->setPalette(palette);
}

// The layout makes the widgets children of the holder, and the holder gets its own parent when the
// caller adds it to a layout. With `stretchAfterFirst` the first widget stays at the start and the
// others move to the far end, as with Test key and Remove key.
QWidget* row(std::initializer_list<QWidget*> widgets, bool stretchAfterFirst) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  bool first = true;
  for (QWidget* w : widgets) {
    layout->addWidget(w);
    if (first && stretchAfterFirst) layout->addStretch(1);
    first = false;
  }
  return holder;
}

QPushButton* borderless(const QString& title) {
  auto* b = new QPushButton(title);
  b->setFlat(true);
  return b;
}

}  // namespace

// `allowed` changes only the wording: a cloud engine reads "with your key." once allowed and "with
// your key after you allow it once." before that. The off engine gets an empty text.
std::string SibraAISettingsSection::readyText(const AIEngine& engine, bool allowed) {
  if (auto p = engine.cloudProvider())
    return "Ready. Sends to " + std::string(company(*p)) +
           (allowed ? " with your key." : " with your key after you allow it once.");
  if (auto t = engine.commandLineTool())
    return "Ready. " + std::string(title(*t)) + (allowed ? " runs read-only." : " runs read-only after you allow it once.");
  if (engine.isLocal()) return "Ready. Runs on this device; nothing is sent anywhere.";
  return {};
}

// Serves two labels: the saved key's place, and, through the failed case, the problem line under
// the entry field.
std::string SibraAISettingsSection::storageText(AIKeyStorage storage) {
  switch (storage) {
    case AIKeyStorage::shared:
      return "Saved, shared with your Lumvik apps on this device";
    case AIKeyStorage::sharedSynced:
      return "Saved, shared with your Lumvik apps and synced";
    case AIKeyStorage::thisApp:
      return "Saved for this app only";
    case AIKeyStorage::failed:
      return "Couldn't save the key";
  }
  return {};
}

std::string SibraAISettingsSection::checkText(const AIKeyCheck& check) {
  switch (check.kind) {
    case AIKeyCheck::Kind::works:
      return "The key works.";
    case AIKeyCheck::Kind::rejected:
      return "The provider rejected this key. Remove it and paste a new one.";
    case AIKeyCheck::Kind::failed:
      return "Couldn't test the key: " + check.reason;
  }
  return {};
}

std::string SibraAISettingsSection::footer(const SibraAI& ai) {
  std::string text = "Off until you pick an engine. The local model runs on this device. With your own key, " +
                     ai.appName() + " sends " + ai.sends() +
                     " straight to that provider, only when you use an AI feature, and asks you once first. A saved "
                     "key is only used while its provider is the engine; Test sends only the key.";
  // One command line tool among the engines on offer is enough, so the sentence is added at the
  // first and not repeated for the next.
  for (const AIEngine& e : ai.engines())
    if (e.commandLineTool()) return text + " Command line tools run read-only with your own sign-in.";
  return text;
}

SibraAISettingsSection::SibraAISettingsSection(SibraAI& ai, PasteText paste, QWidget* parent)
    : QWidget(parent), ai_(ai), paste_(std::move(paste)) {
  // Without a paste function from the host the clipboard is read directly and `then` runs at once;
  // a host's function may answer later.
  if (!paste_)
    paste_ = [](QObject*, std::function<void(QString)> then) { then(QGuiApplication::clipboard()->text()); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* header = new QLabel(tr("AI"));
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  outer->addWidget(header);
  form_ = new QFormLayout;
  outer->addLayout(form_);

  picker_ = new QComboBox;
  // The raw value travels as the item's data: the handler below parses it back to an engine, and
  // redraw() finds the row to select by it.
  for (const AIEngine& e : ai_.engines()) picker_->addItem(q(e.title()), q(e.rawValue()));
  form_->addRow(tr("AI engine"), picker_);
  // `activated` comes from the user's choice alone, so the setCurrentIndex() in redraw() doesn't
  // set the engine again.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (auto e = AIEngine::parse(picker_->itemData(index).toString().toStdString())) ai_.setEngine(*e);
  });

  statusIcon_ = new QLabel;
  // The icon keeps its own size beside the first line of the sentence.
  statusIcon_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  statusIcon_->setAlignment(Qt::AlignTop);
  status_ = new QLabel;
  status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);
  allow_ = new QPushButton;
  statusRow_ = row({statusIcon_, status_, allow_}, false);
  form_->addRow(statusRow_);
  // Needs no callback: a yes comes back as consentedChanged and routeChanged, which redraw the
  // section.
  connect(allow_, &QPushButton::clicked, this, [this] { ai_.askForConsent(); });

  savedValue_ = new QLabel;
  savedName_ = new QLabel;
  form_->addRow(savedName_, savedValue_);
  test_ = borderless(tr("Test key"));
  remove_ = borderless(tr("Remove key"));
  savedButtons_ = row({test_, remove_}, true);
  form_->addRow(savedButtons_);
  checkLine_ = new QLabel;
  checkLine_->setWordWrap(true);
  checkLine_->setTextFormat(Qt::PlainText);
  QFont small = checkLine_->font();
  // Scaled from the label's own font, so 10 points become 8.5 and a larger desktop font stays
  // larger here.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  checkLine_->setFont(small);
  form_->addRow(checkLine_);
  connect(test_, &QPushButton::clicked, this, [this] {
    auto p = ai_.engine().cloudProvider();
    // One test at a time: the flag is set before the request and cleared by its answer, and
    // redraw() disables the button in between.
    if (!p || isChecking_) return;
    isChecking_ = true;
    redraw();
    // The facade owns the test, not this widget, so the answer can arrive after the section has
    // been closed and deleted.
    QPointer<SibraAISettingsSection> self(this);
    ai_.testKey(*p, [self](AIKeyCheck result) {
      if (!self) return;
      self->check_ = result;
      self->isChecking_ = false;
      self->redraw();
    });
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    auto p = ai_.engine().cloudProvider();
    if (!p) return;
    // A test result belongs to the key it tested.
    check_.reset();
    saveProblem_.reset();
    // Runs in the background. The redraw below only takes away the old messages; the rows change
    // over when savedKeysChanged arrives.
    ai_.removeKey(*p);
    redraw();
  });

  keyField_ = new QLineEdit;
  keyField_->setEchoMode(QLineEdit::Password);
  keyField_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  showKey_ = new QToolButton;
  showKey_->setAutoRaise(true);
  entryRow_ = row({keyField_, showKey_}, false);
  form_->addRow(entryRow_);
  // `textEdited` is sent for typing but not for setText(), so redraw() can write the draft into
  // the field without coming back here.
  connect(keyField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    keyDraft_ = text;
    redraw();
  });
  connect(showKey_, &QToolButton::clicked, this, [this] {
    showsKey_ = !showsKey_;
    redraw();
  });
  pasteButton_ = borderless(tr("Paste"));
  save_ = borderless(tr("Save key"));
  entryButtons_ = row({pasteButton_, save_}, true);
  form_->addRow(entryButtons_);
  connect(pasteButton_, &QPushButton::clicked, this, [this] {
    paste_(this, [this](QString text) {
      // Replaces the whole draft instead of inserting at the cursor, and drops the line break or
      // blanks often copied along with a key.
      keyDraft_ = text.trimmed();
      redraw();
    });
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    auto p = ai_.engine().cloudProvider();
    // The same condition that enables the button in redraw(), plus the provider the key is to be
    // saved for.
    if (!p || keyDraft_.trimmed().isEmpty()) return;
    check_.reset();
    saveProblem_.reset();
    QPointer<SibraAISettingsSection> self(this);
    ai_.saveKey(keyDraft_.toStdString(), *p, [self](AIKeyStorage storage) {
      if (!self) return;
      if (storage == AIKeyStorage::failed) {
        // Say so and keep what was typed, so nothing is lost.
        self->saveProblem_ = storage;
      } else {
        // Once stored, the key leaves the field, and the next entry starts hidden again.
        self->keyDraft_.clear();
        self->showsKey_ = false;
      }
      // Needed for the failed case above all: if the set of saved keys didn't change, no signal
      // causes a redraw.
      self->redraw();
    });
  });
  problem_ = new QLabel;
  problem_->setTextFormat(Qt::PlainText);
  form_->addRow(problem_);
  keyLink_ = new QLabel;
  keyLink_->setOpenExternalLinks(true);
  keyLink_->setTextFormat(Qt::RichText);
  form_->addRow(keyLink_);

  model_ = new QLineEdit;
  model_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  modelName_ = new QLabel;
  form_->addRow(modelName_, model_);
  // Stores the draft on each edit, so there is no separate save step. It reads the provider at
  // that moment and does nothing for an engine that has no model field.
  auto storeModel = [this] {
    if (auto p = ai_.engine().cloudProvider()) ai_.setModel(modelDraft_.toStdString(), *p);
  };
  connect(model_, &QLineEdit::textEdited, this, [this, storeModel](const QString& text) {
    modelDraft_ = text;
    storeModel();
  });
  connect(model_, &QLineEdit::returnPressed, this, storeModel);

  allowedRows_ = new QWidget;
  // A layout constructed with a widget installs itself there, which is how the next line can fetch
  // it.
  new QVBoxLayout(allowedRows_);
  allowedRows_->layout()->setContentsMargins(0, 0, 0, 0);
  form_->addRow(allowedRows_);

  footer_ = new QLabel;
  footer_->setWordWrap(true);
  footer_->setTextFormat(Qt::PlainText);
  paint(footer_, colors::muted);
  outer->addWidget(footer_);

  connect(&ai_, &SibraAI::engineChanged, this, &SibraAISettingsSection::engineChanged);
  // Several of these can arrive for one change, for example savedKeysChanged and then routeChanged
  // after a save. redraw() only copies state into widgets, so running it twice gives the same
  // result.
  for (auto signal : {&SibraAI::routeChanged, &SibraAI::savedKeysChanged, &SibraAI::syncsKeysChanged})
    connect(&ai_, signal, this, &SibraAISettingsSection::redraw);
  // The consent rows are rebuilt here and not in redraw(), which runs at every keystroke in the
  // key field.
  connect(&ai_, &SibraAI::consentedChanged, this, [this] {
    rebuildAllowed();
    redraw();
  });
  // Signals report only later changes, so the first state is loaded and drawn by hand.
  loadModel();
  rebuildAllowed();
  redraw();
}

// The keyring may have been changed elsewhere while the section was hidden. The reload answers
// later, and a difference reaches redraw() through the facade's signals.
void SibraAISettingsSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ai_.refresh();
  loadModel();
}

void SibraAISettingsSection::loadModel() {
  if (auto p = ai_.engine().cloudProvider()) {
    // Loads the text as stored, not the name in effect, so an empty field goes on meaning the
    // default model.
    modelDraft_ = q(ai_.customModel(*p));
    model_->setText(modelDraft_);
  }
}

// What was typed, tested or refused belongs to the previous provider. Keeping the draft would let
// Save key store it under the new one.
void SibraAISettingsSection::engineChanged() {
  check_.reset();
  saveProblem_.reset();
  keyDraft_.clear();
  loadModel();
  redraw();
}

// The form's label is a widget of its own and would stay behind if only the field were hidden.
// Rows added without a label give null here.
void SibraAISettingsSection::setRowVisible(QWidget* field, bool visible) {
  field->setVisible(visible);
  if (QWidget* label = form_->labelForField(field)) label->setVisible(visible);
}

void SibraAISettingsSection::rebuildAllowed() {
  auto* layout = allowedRows_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Sorted by id: "cli." engines before "cloud." ones.
  for (const AIEngine& e : ai_.consented()) {
    // Names the recipient, or the engine's title when it has none.
    auto* text = new QLabel(tr("Allowed to send to %1").arg(q(e.recipient().value_or(e.title()))));
    text->setTextFormat(Qt::PlainText);
    auto* withdraw = borderless(tr("Withdraw"));
    connect(withdraw, &QPushButton::clicked, this, [this, e] { ai_.revokeConsent(e); });
    layout->addWidget(row({text, withdraw}, true));
  }
}

// Brings the widgets in line with the facade and the drafts. It may run at any time after
// construction and changes nothing in the facade, so a handler can simply call it after touching a
// draft.
void SibraAISettingsSection::redraw() {
  const AIEngine engine = ai_.engine();
  // An engine that isn't on offer gives -1, which leaves the picker with no selection.
  const int index = picker_->findData(q(engine.rawValue()));
  picker_->setCurrentIndex(index);

  const AIRoute route = ai_.route();
  setRowVisible(statusRow_, !engine.isOff() && route.kind != AIRoute::Kind::off);
  // The button shows only while consent is the one thing missing; with no key, for example, the
  // route is unavailable and the warning stands alone.
  allow_->setVisible(route.kind == AIRoute::Kind::needsConsent);
  if (route.kind == AIRoute::Kind::unavailable) {
    status_->setText(q(route.reason->message()));
    paint(status_, colors::warning);
    statusIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  } else if (route.kind != AIRoute::Kind::off) {
    // Reached both when ready and when consent is needed, and the consent lookup picks the
    // matching sentence.
    status_->setText(q(readyText(engine, ai_.consented().count(engine) > 0)));
    paint(status_, colors::leaf);
    statusIcon_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    allow_->setText(tr("Allow sending to %1…").arg(q(engine.recipient().value_or(engine.title()))));
  }

  const auto provider = engine.cloudProvider();
  // Decides between two groups of rows. With a cloud engine and no key, the entry field, its
  // buttons and the link show; with a key, its place and the Test and Remove buttons take over.
  // Without a provider both groups are hidden, and the model field too.
  const bool saved = provider && ai_.savedKeys().count(*provider) > 0;
  setRowVisible(savedValue_, saved);
  setRowVisible(savedButtons_, saved);
  // The result line needs the saved key as well, so it goes away along with the key it speaks of.
  setRowVisible(checkLine_, saved && check_.has_value());
  setRowVisible(entryRow_, provider && !saved);
  setRowVisible(entryButtons_, provider && !saved);
  setRowVisible(problem_, provider && !saved && saveProblem_.has_value());
  setRowVisible(keyLink_, provider && !saved);
  setRowVisible(model_, provider.has_value());
  if (provider) {
    const QString name = q(std::string(title(*provider)));
    savedName_->setText(tr("%1 key").arg(name));
    if (saved) savedValue_->setText(q(storageText(ai_.savedKeys().at(*provider))));
    test_->setText(isChecking_ ? tr("Testing…") : tr("Test key"));
    test_->setEnabled(!isChecking_);
    if (check_) {
      checkLine_->setText(q(checkText(*check_)));
      paint(checkLine_, check_->kind == AIKeyCheck::Kind::works ? colors::leaf : colors::warning);
    }
    keyField_->setPlaceholderText(tr("Paste your %1 API key").arg(name));
    keyField_->setEchoMode(showsKey_ ? QLineEdit::Normal : QLineEdit::Password);
    // Written only when different, because setText() moves the cursor to the end and would disturb
    // typing in the middle of the text.
    if (keyField_->text() != keyDraft_) keyField_->setText(keyDraft_);
    showKey_->setText(showsKey_ ? tr("Hide") : tr("Show"));
    showKey_->setIcon(QIcon::fromTheme(showsKey_ ? "view-conceal-symbolic" : "view-reveal-symbolic"));
    showKey_->setToolTip(showKey_->text());
    save_->setEnabled(!keyDraft_.trimmed().isEmpty());
    if (saveProblem_) {
      problem_->setText(q(storageText(*saveProblem_)));
      paint(problem_, colors::warning);
    }
    // The label shows rich text, so the address and the title are escaped: an "&" in either
    // becomes "&amp;" instead of being read as markup.
    keyLink_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(q(std::string(keyPage(*provider))).toHtmlEscaped(),
                               tr("Get a %1 key").arg(name).toHtmlEscaped()));
    // The default's name stands in the label, which tells the user what an empty field will use.
    modelName_->setText(tr("Model (%1)").arg(q(std::string(defaultModel(*provider)))));
  }
  footer_->setText(q(footer(ai_)));
}

}  // namespace sibra
