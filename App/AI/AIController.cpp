#include "App/AI/AIController.h"

#include <algorithm>
#include <set>
#include <shared_mutex>
#include <tuple>
#include <utility>

#include <QApplication>
#include <QPointer>
#include <QLocale>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>

#include "App/AI/OnDeviceProviders.h"
#include "App/AI/SpeechTranscriber.h"
#include "App/AI/AIWindows.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/AI/AIEngineMigration.h"
#include "Imaging/TextReader.h"
#include "Platform/Linux/Files/PrivateFolder.h"

namespace pictrove {

AIController::AIController(AppState& state, AppPaths paths, DefaultsStore& defaults, HistoryService& history,
                           ClipboardWriter& clipboard, SendToAgentService& sendToAgent, AgentToast& toast,
                           Hooks hooks, MakeReader makeReader, MakeBackends makeBackends)
    : state_(state),
      paths_(std::move(paths)),
      defaults_(defaults),
      history_(history),
      clipboard_(clipboard),
      toast_(toast),
      sendToAgent_(sendToAgent),
      hooks_(std::move(hooks)),
      makeReader_(std::move(makeReader)),
      makeBackends_(std::move(makeBackends)),
      indexStore_(std::make_shared<SearchIndexStore>(paths_.searchIndexFile())) {
  shared_->file = indexStore_->url();
  searcher_ = std::make_unique<CaptureSearcher>(history_, shared_);
  connect(this, &AIController::indexChanged, searcher_.get(), &CaptureSearcher::prepare);
  consentAlert = [this](const sibra::AIEngine& engine, std::function<void(bool)> reply) {
    showConsentAlert(engine, std::move(reply));
  };
  // Until the first refresh: text is always there, translation assumed,
  // speech not yet known.
  availability_ = {{AIProviderID::vision, ProviderAvailability::available()},
                   {AIProviderID::translation, ProviderAvailability::available()}};
  speechAvailability = [] { return SpeechTranscriber({}).availability(); };
  readText = [](const QImage& image) { return TextReader::read(image, true); };
  findRegions = [](const QImage& image, double scale) {
    return SensitiveRegionFinder::redactionItems(image, scale, true);
  };
  // Changes come in bursts (a history pruned, captures indexed one after
  // another): one write for each burst, and the last one at quit.
  indexSave_.setSingleShot(true);
  indexSave_.setInterval(indexSaveDelayMs);
  connect(&indexSave_, &QTimer::timeout, this, &AIController::saveIndexNow);
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &AIController::saveIndexNow);
  windows_ = std::make_unique<AIWindows>();
}

// Loading changes what the object holds, not what it answers: a const
// question (which feature can run, the index) loads as any other first use.
void AIController::load() const {
  if (!loaded_) const_cast<AIController*>(this)->loadNow();
}

void AIController::loadNow() {
  loaded_ = true;
  if (hooks_.loading) hooks_.loading();
  reader_ = makeReader_();
  // Its lookup is opened on the index's lane (made again from the index
  // file when it doesn't fit it, which takes a while); what changes or
  // searches the index meanwhile waits for it.
  Background::run(
      Background::lane(indexLane), this,
      [store = indexStore_] {
        auto index = std::make_shared<StoredSearchIndex>(store->open());
        // What this thread asks of it (its keys and names) is read here; a
        // lookup whose tables don't check out is made again first.
        if (index->base() && !index->base()->preload()) *index = store->rebuild();
        if (const auto& base = index->base()) base->preload();
        return std::make_tuple(index, store->problem(), store->problemFile());
      },
      [this](std::tuple<std::shared_ptr<StoredSearchIndex>, std::optional<StoredFileProblem>, std::filesystem::path>
                 loaded) {
        const auto& [index, problem, file] = loaded;
        if (problem) hooks_.present(message(*problem, file));
        // Matched with the history as read: one still being read would prune the index to nothing.
        history_.whenLoaded([self = QPointer<AIController>(this), index = index] {
          if (self) self->indexLoaded(std::move(*index));
        });
      });
  auto location = PrivateFolder::location(paths_.environment);
  shares_ = std::make_unique<ShareCopies>(location ? *location / "Pictrove Shared" : std::filesystem::path(),
                                          [](const QImage& image, double scale) {
                                            return SensitiveRegionFinder::redacted(image, scale, true);
                                          });
  QTimer::singleShot(0, this, [this] { refreshAvailability(); });
}

sibra::SibraAI& AIController::engines() const {
  load();
  if (sibraAI_) return *sibraAI_;
  auto* self = const_cast<AIController*>(this);
  // Made late, so that quitting checks them as it checks the rest.
  if (hooks_.loading) hooks_.loading();
  AIBackends backends = self->makeBackends_();
  self->sibraAI_ = std::make_unique<sibra::SibraAI>(appName, sends, defaults_, std::move(backends.keys),
                                                    std::move(backends.environment));
  self->migrateEngine();
  sibraAI_->askConsent = [self](const sibra::AIEngine& engine, std::function<void(bool)> reply) {
    self->consentAlert(engine, std::move(reply));
  };
  return *sibraAI_;
}

AIController::~AIController() {
  windows_.reset();
  saveIndexNow();
}

void AIController::migrateEngine() {
  if (defaults_.value("sibraAI.engine")) return;
  const AIPreferences& preferences = state_.preferences().ai;
  const auto& environment = sibraAI_->environment();
  auto isInstalled = [&](std::string_view name) {
    for (sibra::CommandLineAITool tool : sibra::allCommandLineTools) {
      if (sibra::binary(tool) != name) continue;
      const auto availability = environment.commandLineAvailability(tool);
      return !availability.reason || availability.reason->kind != sibra::AIUnavailableReason::Kind::notInstalled;
    }
    return false;
  };
  const auto choice = AIEngineMigration::engine(preferences, isInstalled);
  const auto engine = sibra::AIEngine::parse(choice.id);
  // "Off" is what an absent choice reads as already: storing it would only
  // rewrite the settings file at every first start.
  if (!engine || engine->isOff()) return;
  sibraAI_->setEngine(*engine);
  // Only a tool the old settings named was agreed to; one found installed is
  // asked about on its first request.
  const auto tool = engine->commandLineTool();
  const bool named = tool && preferences.legacyCommandLineTool && *preferences.legacyCommandLineTool == sibra::binary(*tool);
  if (choice.consented && named) sibraAI_->grantConsent(*engine);
}

void AIController::showConsentAlert(const sibra::AIEngine& engine, std::function<void(bool)> reply) {
  // Reached through `consentAlert`, which tests may call before anything else.
  load();
  if (QWidget* window = QApplication::activeWindow()) window->activateWindow();
  auto* alert = new QMessageBox;
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::ApplicationModal);
  alert->setIcon(QMessageBox::Question);
  alert->setTextFormat(Qt::PlainText);
  alert->setText(tr("Send to %1?").arg(QString::fromStdString(engine.recipient().value_or(engine.title()))));
  alert->setInformativeText(QString::fromStdString(engines().consentMessage(engine)));
  QPushButton* allow = alert->addButton(tr("Allow"), QMessageBox::AcceptRole);
  QPushButton* refuse = alert->addButton(tr("Don't Allow"), QMessageBox::RejectRole);
  alert->setDefaultButton(allow);
  alert->setEscapeButton(refuse);
  connect(alert, &QMessageBox::finished, alert, [alert, allow, reply] { reply(alert->clickedButton() == allow); });
  alert->open();
  alert->raise();
  alert->activateWindow();
}

bool AIController::searchIsOn() const { return state_.preferences().ai.search; }

void AIController::indexLoaded(StoredSearchIndex loaded) {
  {
    std::unique_lock lock(shared_->lock);
    shared_->index = std::move(loaded);
    shared_->loaded = true;
    shared_->historyAtLoad = std::make_shared<const std::vector<HistoryEntry>>(history_.history().entries);
  }
  shared_->loadedChanged.notify_all();
  loading_ = false;
  for (auto& waiting : std::exchange(afterLoad_, {})) waiting();
  Q_EMIT indexChanged();
  if (indexSavePending_ && !indexSave_.isActive()) saveIndexNow();
}

bool AIController::waitsForLoad(std::function<void()> change) {
  if (!loading_) return false;
  afterLoad_.push_back(std::move(change));
  return true;
}

void AIController::changeIndex(const std::function<void(StoredSearchIndex&)>& change) {
  const std::uint64_t before = shared_->index.revision();
  {
    std::unique_lock lock(shared_->lock);
    change(shared_->index);
  }
  if (shared_->index.revision() != before) Q_EMIT indexChanged();
}

void AIController::captureRemembered(const HistoryEntry& entry) {
  load();
  std::optional<NamedCapture> named;
  if (auto found = namedCaptures.find(entry.path); found != namedCaptures.end()) {
    named = std::move(found->second);
    namedCaptures.erase(found);
  }
  // Recordings enter the index only through their captions.
  if (!searchIsOn() || entry.kind == CaptureKind::recording) return;
  const std::optional<std::string> smartName = named ? named->smartName : std::nullopt;
  if (named && named->page) {
    updateIndex(entry.path, named->page->text(), smartName);
    return;
  }
  // A capture whose image can't be read is still findable by its names.
  reader_->read(entry.path, [this, path = entry.path, smartName](PageReading reading) {
    updateIndex(path, reading.outcome == PageReading::Outcome::read ? reading.page.text() : std::string(),
                smartName);
  });
}

void AIController::updateIndex(const std::string& path, const std::string& text,
                               const std::optional<std::string>& smartName) {
  if (!searchIsOn()) return;
  if (waitsForLoad([this, path, text, smartName] { updateIndex(path, text, smartName); })) return;
  const auto& entries = history_.history().entries;
  if (std::none_of(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.path == path; })) return;
  changeIndex([&](StoredSearchIndex& index) { index.update(SearchIndexEntry::make(path, text, smartName)); });
  historyChanged();
}

void AIController::captureMoved(const std::string& from, const std::string& to) {
  load();
  if (waitsForLoad([this, from, to] { captureMoved(from, to); })) return;
  if (!index().holds(from)) return;
  changeIndex([&](StoredSearchIndex& index) { index.move(from, to); });
  saveIndex();
}

void AIController::historyChanged() {
  load();
  if (waitsForLoad([this] { historyChanged(); })) return;
  std::set<std::string> paths;
  for (const auto& entry : history_.history().entries) paths.insert(entry.path);
  changeIndex([&](StoredSearchIndex& index) { index.prune(paths); });
  saveIndex();
}

void AIController::saveIndex() {
  indexSavePending_ = true;
  if (!indexSave_.isActive()) indexSave_.start();
}

void AIController::saveIndexNow() {
  // Before the file was read there is nothing of it to write back.
  if (loading_) return;
  if (!std::exchange(indexSavePending_, false)) return;
  indexSave_.stop();
  // What the save writes: the lookup it was made over and the changes since,
  // which the lane writes into a new index file and lookup. The lookup then
  // takes the old one's place, with what changed meanwhile kept over it.
  auto snapshot = shared_->index.snapshot();
  Background::run(
      Background::lane(indexLane), this,
      [store = indexStore_, snapshot] {
        StoredSearchIndex::Base made;
        const std::error_code error = store->save(*snapshot, made);
        if (made && !made->preload()) made.reset();
        return std::make_pair(error, made);
      },
      [this, snapshot](std::pair<std::error_code, StoredSearchIndex::Base> saved) {
        const auto& [error, made] = saved;
        if (error) {
          reportProblem(Work::index, "Couldn't save the search index: " + error.message());
          return;
        }
        workSucceeded(Work::index);
        if (!made) return;
        {
          std::unique_lock lock(shared_->lock);
          shared_->index.rebase(*snapshot, made);
        }
        searcher_->prepare();
      });
}

void AIController::reportProblem(Work work, std::string sentence) {
  problemWork_ = work;
  if (lastProblem_ == sentence) return;
  lastProblem_ = std::move(sentence);
  Q_EMIT lastProblemChanged();
}

void AIController::workSucceeded(Work work) {
  if (!lastProblem_ || problemWork_ != work) return;
  lastProblem_.reset();
  problemWork_.reset();
  Q_EMIT lastProblemChanged();
}

void AIController::indexRecentCaptures() {
  load();
  if (waitsForLoad([this] { indexRecentCaptures(); })) return;
  auto paths = std::make_shared<std::vector<std::string>>();
  for (const auto& entry : history_.history().entries)
    if (entry.kind == CaptureKind::screenshot && !index().holds(entry.path)) paths->push_back(entry.path);
  catchUp(std::move(paths), 0);
}

void AIController::catchUp(std::shared_ptr<std::vector<std::string>> paths, std::size_t next) {
  if (next >= paths->size() || !searchIsOn()) return;
  const std::string path = (*paths)[next];
  reader_->read(path, [this, paths, next, path](PageReading reading) {
    // Unloadable or unreadable captures are skipped; no smart name, so a
    // name indexed earlier stays.
    if (reading.outcome == PageReading::Outcome::read) updateIndex(path, reading.page.text(), std::nullopt);
    catchUp(paths, next + 1);
  });
}

void AIController::clearIndex() {
  load();
  if (waitsForLoad([this] { clearIndex(); })) return;
  indexSavePending_ = false;
  indexSave_.stop();
  changeIndex([](StoredSearchIndex& index) { index.clear(); });
  // After any write still waiting, on the same lane.
  Background::run(Background::lane(indexLane), [store = indexStore_] { store->remove(); });
}

}  // namespace pictrove
