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

#include <QObject>

#include "App/AI/AIBackends.h"
#include "App/AI/CapturePageReader.h"
#include "App/AI/CaptureSearcher.h"
#include "App/AI/RecordingCaptions.h"
#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/History/HistoryEntry.h"
#include "SibraKit/SibraAI/SibraAI.h"

namespace pictrove {

class AppModel;

class AIController final : public QObject {
  Q_OBJECT

 public:
  // What naming a new screenshot already learnt, kept until it enters the
  // history.
  struct NamedCapture {
    std::optional<std::string> smartName;
    std::optional<RecognizedPage> page;
  };

  AIController(AppModel& model, std::unique_ptr<CapturePageReader> reader, AIBackends backends);

  // The application name and what is sent, as the consent texts say them.
  static constexpr const char* appName = "Pictrove";
  static constexpr const char* sends = "the text read from screenshots, and for Ask AI the screenshot and your question";

  // The one engine library object, for every AI window and control.
  sibra::SibraAI& sibraAI() { return *sibraAI_; }

  // Asks whether `engine` may receive the data: "Allow" or "Don't Allow".
  // Replaceable by tests; the default is an application-modal alert.
  std::function<void(const sibra::AIEngine& engine, std::function<void(bool)> reply)> consentAlert;

  // Read on the GUI thread, the only one that changes it.
  const CaptureSearchIndex& index() const { return shared_->index; }
  // Searches the index and the history away from the GUI thread.
  CaptureSearcher& searcher() { return *searcher_; }
  const std::optional<std::string>& lastProblem() const { return lastProblem_; }
  const SearchIndexStore& indexStore() const { return indexStore_; }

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

  // A recording has just been written: captions beside it when they can run.
  void recordingFinished(const std::filesystem::path& recording);
  // The recording's transcript onto the clipboard.
  void copyTranscript(const std::filesystem::path& recording);
  RecordingCaptions& captions();

 Q_SIGNALS:
  void indexChanged();
  void lastProblemChanged();

 private:
  void migrateEngine();
  void showConsentAlert(const sibra::AIEngine& engine, std::function<void(bool)> reply);
  bool searchIsOn() const;
  void updateIndex(const std::string& path, const std::string& text, const std::optional<std::string>& smartName);
  void saveIndex();
  // Changes the index under the searches' lock; observers hear of a change.
  void changeIndex(const std::function<void(CaptureSearchIndex&)>& change);
  void catchUp(std::shared_ptr<std::vector<std::string>> paths, std::size_t next);

  AppModel& model_;
  std::unique_ptr<CapturePageReader> reader_;
  SearchIndexStore indexStore_;
  std::shared_ptr<CaptureSearcher::SharedIndex> shared_ = std::make_shared<CaptureSearcher::SharedIndex>();
  std::unique_ptr<CaptureSearcher> searcher_;
  std::optional<std::string> lastProblem_;
  std::unique_ptr<sibra::SibraAI> sibraAI_;
  std::unique_ptr<RecordingCaptions> captions_;
};

}  // namespace pictrove
