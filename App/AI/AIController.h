#pragma once
// The application's place for AI. It owns the one engine library object,
// moves the AI settings of earlier versions to an engine, and asks the person
// before anything is first sent to an engine. It keeps the capture search
// index in step with the capture history: filled as captures arrive, moved
// with their files, pruned with the history, rebuilt when search is switched
// on and cleared when it is switched off.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QObject>
#include <QTimer>

#include "App/AI/AIBackends.h"
#include "App/AI/CapturePageReader.h"
#include "App/AI/CaptureSearcher.h"
#include "App/AI/ShareCopies.h"
#include "App/AI/Translator.h"
#include "App/Capture/CaptureItem.h"
#include "App/Shell/AppPaths.h"
#include "Core/AI/AIFeature.h"
#include "Core/AI/ProviderAvailability.h"
#include "App/AI/RecordingCaptions.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/Base/TimeZone.h"
#include "Core/History/HistoryEntry.h"
#include "SibraKit/SibraAI/SibraAI.h"

namespace pictrove {

class AgentToast;
class AppState;
class ClipboardWriter;
class DefaultsStore;
class HistoryService;
class SendToAgentService;
struct AIWindows;

class AIController final : public QObject {
  Q_OBJECT

 public:
  // What naming a new screenshot already learnt, kept until it enters the
  // history.
  struct NamedCapture {
    std::optional<std::string> smartName;
    std::optional<RecognizedPage> page;
  };

  // What lies beyond AI; each must be set.
  struct Hooks {
    std::function<void()> beep;
    // Shows a file in its folder.
    std::function<void(const std::filesystem::path&)> reveal;
    // Tells the person why something couldn't be finished.
    std::function<void(const std::string& sentence)> present;
    // The Settings window on its AI tab.
    std::function<void()> showSettings;
    std::function<TimeZone()> timeZone;
    // Told once, as the engines and the index are first loaded; may be unset.
    std::function<void()> loading;
  };

  // What the engines and the index are loaded with, asked on first use.
  using MakeReader = std::function<std::unique_ptr<CapturePageReader>()>;
  using MakeBackends = std::function<AIBackends()>;

  // The settings in `state` say what runs; the index follows `history`; the
  // engine's choices are kept in `defaults`; Ask AI's packs are made by
  // `sendToAgent`. Making it loads nothing: the engines, the reader and the
  // index file are made and read on the first call that needs them.
  AIController(AppState& state, AppPaths paths, DefaultsStore& defaults, HistoryService& history,
               ClipboardWriter& clipboard, SendToAgentService& sendToAgent, AgentToast& toast, Hooks hooks,
               MakeReader makeReader, MakeBackends makeBackends);
  ~AIController() override;

  // How long changes of the index gather before one save writes them all.
  static constexpr int indexSaveDelayMs = 1500;

  // The application name and what is sent, as the consent texts say them.
  static constexpr const char* appName = "Pictrove";
  static constexpr const char* sends = "the text read from screenshots, and for Ask AI the screenshot and your question";

  // The one engine library object, for every AI window and control.
  sibra::SibraAI& sibraAI() { return engines(); }

  // Asks whether `engine` may receive the data: "Allow" or "Don't Allow".
  // Replaceable by tests; the default is an application-modal alert.
  std::function<void(const sibra::AIEngine& engine, std::function<void(bool)> reply)> consentAlert;

  // Read on the GUI thread, the only one that changes it: its keys and
  // names from memory, its texts from its lookup (search on the searcher).
  // Empty until the index file was opened on the index's lane.
  const StoredSearchIndex& index() const {
    load();
    return shared_->index;
  }
  bool indexLoading() const {
    load();
    return loading_;
  }
  // Whether the engines and the index were loaded yet.
  bool isLoaded() const { return loaded_; }
  // Searches the index and the history away from the GUI thread.
  CaptureSearcher& searcher() {
    load();
    return *searcher_;
  }
  const std::optional<std::string>& lastProblem() const { return lastProblem_; }
  const SearchIndexStore& indexStore() const { return *indexStore_; }
  // The lane the index file is written and removed on, in the order asked.
  static constexpr const char* indexLane = "Search index";

  // Keyed by the capture file's path; the screenshot delivery adds entries.
  std::map<std::string, NamedCapture> namedCaptures;

  // A capture has just entered the history.
  void captureRemembered(const HistoryEntry& entry);
  // A capture file moved.
  void captureMoved(const std::string& from, const std::string& to);
  // The history lost entries: their index entries go too.
  void historyChanged();
  // Indexes the history's screenshots that have no entry yet, newest first.
  void indexRecentCaptures();
  // Empties the index and deletes its file.
  void clearIndex();
  // Writes a save still waiting; at quit, and for tests.
  void saveIndexNow();

  // The Ask AI, Explain This Error and Search Captures windows of the run.
  AIWindows& windows() { return *windows_; }
  // What the AI windows work with.
  AppState& state() { return state_; }
  const AppPaths& paths() const { return paths_; }
  HistoryService& history() { return history_; }
  ClipboardWriter& clipboard() { return clipboard_; }
  SendToAgentService& sendToAgent() { return sendToAgent_; }
  const Hooks& hooks() const { return hooks_; }
  // Opens Ask AI about an image file, or Settings at the AI tab when Ask AI
  // is off or no engine is chosen; an unreadable image only beeps.
  void askAI(const std::filesystem::path& file);
  // Opens Explain This Error for text read from the screen, or says in a
  // toast that there was no error text.
  void explainError(const std::string& text);

  // The on-device providers (AIController+Providers.cpp). Until the first
  // refresh ends, text is available, translation assumed and speech unknown.
  const ProviderAvailabilityMap& availability() const {
    load();
    return availability_;
  }
  // Asks the providers again away from the main thread; `done` runs after the
  // new answers are published.
  void refreshAvailability(std::function<void()> done = {});
  bool canRun(AIFeature feature) const;
  // Why the feature can't run, whatever its switch says.
  std::optional<std::string> problem(AIFeature feature) const;
  // The speech provider's rule, which the transcription feature fills; while
  // absent, speech to text is not on this computer.
  std::function<ProviderAvailability()> speechAvailability;
  Translator translator;
  // The languages installed translation modes translate into, from the last refresh.
  const std::vector<std::string>& translationTargets() const {
    load();
    return translationTargets_;
  }

  // Copy Text, translation and smart names (AIController+Text.cpp). The
  // reader answers on a worker thread; tests give their own.
  std::function<std::variant<RecognizedPage, RecognitionError>(const QImage&)> readText;
  void copyText(const std::filesystem::path& file);
  void copyText(const QImage& image, std::function<void()> done = {});
  void translate(const std::filesystem::path& file);
  void translate(const QImage& image, const std::string& title, std::function<void()> done = {});
  // What the text and the chosen engine make of a new screenshot. Answers
  // within the engine's limit; a consent question still open holds it.
  void smartName(const QImage& image, std::function<void(NamedCapture)> done);
  // Milliseconds: the local model, and every other engine.
  struct {
    int local = 6'000;
    int other = 20'000;
  } smartNameLimits;

  // Redacted copies for sharing and saving (AIController+Share.cpp).
  ShareCopies& shares() {
    load();
    return *shares_;
  }
  void prepareShare(const CaptureItem& item);
  // The file to share; none when redaction failed, after a beep and a notice.
  void fileToShare(const CaptureItem& item, std::function<void(std::optional<std::filesystem::path>)> then);
  // Redacts the capture's own file; false after a failure, when it must stay unsaved.
  void redactBeforeSaving(const CaptureItem& item, std::function<void(bool saved)> then);
  // A drop found no redacted copy: it got nothing.
  void refuseDrag(const std::string& problem);
  // The redaction marks for the editor's image.
  void redactionItems(const QImage& image, double scale, std::function<void(std::vector<AnnotationItem>)> done);
  // Where the editor's marks come from; tests give their own.
  std::function<std::variant<std::vector<AnnotationItem>, RecognitionError>(const QImage&, double scale)> findRegions;

  // Background work's problems: a later success of the same kind clears its sentence.
  enum class Work { redaction, redactionBeforeSaving, regionSearch, index, captions };
  void reportProblem(Work work, std::string sentence);
  void workSucceeded(Work work);

  // A recording has just been written: captions beside it when they can run.
  void recordingFinished(const std::filesystem::path& recording);
  // The recording's transcript onto the clipboard.
  void copyTranscript(const std::filesystem::path& recording);
  RecordingCaptions& captions();

 Q_SIGNALS:
  void indexChanged();
  void lastProblemChanged();
  void availabilityChanged();

 private:
  // Makes the reader and starts reading the index file, once.
  void load() const;
  void loadNow();
  // The engine library, made on its first use: it reads the key store, which
  // a capture only read for the index has no need of.
  sibra::SibraAI& engines() const;
  void migrateEngine();
  void openTranslation(const RecognizedPage* page, const std::string& title);
  // Copy Text's text on the clipboard, and the notice that says what it was.
  void copied(const std::string& text);
  void refuseShare(Work work, const std::string& sentence, const QString& notice);
  void showConsentAlert(const sibra::AIEngine& engine, std::function<void(bool)> reply);
  bool searchIsOn() const;
  void updateIndex(const std::string& path, const std::string& text, const std::optional<std::string>& smartName);
  void saveIndex();
  // Changes the index under the searches' lock; observers hear of a change.
  void changeIndex(const std::function<void(StoredSearchIndex&)>& change);
  void catchUp(std::shared_ptr<std::vector<std::string>> paths, std::size_t next);
  void indexLoaded(StoredSearchIndex loaded);
  // While the index file is read: keeps `change` for after, and says so.
  bool waitsForLoad(std::function<void()> change);

  AppState& state_;
  AppPaths paths_;
  DefaultsStore& defaults_;
  HistoryService& history_;
  ClipboardWriter& clipboard_;
  AgentToast& toast_;
  SendToAgentService& sendToAgent_;
  Hooks hooks_;
  MakeReader makeReader_;
  MakeBackends makeBackends_;
  bool loaded_ = false;
  std::unique_ptr<CapturePageReader> reader_;
  std::shared_ptr<SearchIndexStore> indexStore_;  // used on the index's lane once loaded
  std::shared_ptr<CaptureSearcher::SharedIndex> shared_ = std::make_shared<CaptureSearcher::SharedIndex>();
  std::unique_ptr<CaptureSearcher> searcher_;
  std::optional<std::string> lastProblem_;
  std::unique_ptr<sibra::SibraAI> sibraAI_;
  ProviderAvailabilityMap availability_;
  std::vector<std::string> translationTargets_;
  std::optional<Work> problemWork_;
  std::unique_ptr<ShareCopies> shares_;
  std::uint64_t refreshes_ = 0;
  // The `done`s of the refreshes under way, run once the newest is published.
  std::vector<std::function<void()>> refreshesDone_;
  QTimer indexSave_;
  bool indexSavePending_ = false;
  bool loading_ = true;
  std::vector<std::function<void()>> afterLoad_;
  std::unique_ptr<RecordingCaptions> captions_;
  // Last, so windows and their requests go before what they use.
  std::unique_ptr<AIWindows> windows_;
};

}  // namespace pictrove
