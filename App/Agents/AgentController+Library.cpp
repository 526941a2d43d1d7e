// The read-only commands: the last capture (its file, a copy or a redacted
// copy, and with --ocr its text) and the search of recent captures.
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentFailure.h"
#include "App/Agents/RedactedCopyCache.h"
#include "App/Shell/AppState.h"
#include "Imaging/BackingScale.h"
#include "Core/AI/CaptureSearchIndex.h"
#include "App/AI/AIController.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Imaging/TextReader.h"

namespace pictrove {

// Answers the two read-only commands. last fixes the entry, its label and the settings up front
// and returns work that loads the picture only when needed, reads its text if asked, and hands
// back the source, a plain copy or a redacted one. A redacted copy comes from the cache where
// possible; a newly drawn one is reported to the cache after the answer. searchResult works at
// once on hits already found, leaves out what redaction must not reveal and can save the list to a
// file.
AgentController::Work AgentController::last(bool ocr, const AgentCommand& command, const AgentPlan& plan) {
  if (!plan.entry) throw AgentFailure(AgentRefusal::Kind::noCapturesYet);
  const HistoryEntry entry = *plan.entry;
  std::optional<std::filesystem::path> scratch;
  // Set under the same condition as the branch below that dereferences it: a screenshot with
  // redaction. Any change to one has to be made to the other.
  if (entry.kind == CaptureKind::screenshot && command.redact) scratch = scratchFolder();
  const RedactedCopyCache::Settings cacheSettings{uses_.state.preferences().imageQuality, ""};
  // The cache is read on the worker through a copy and told of a new copy
  // back on the GUI thread.
  return [this, ocr, command, entry, scratch, cacheSettings, cache = redactedCopies_, label = label(entry.path)](const std::stop_token&) {
    Performed performed;
    const std::filesystem::path source = entry.path;
    const std::string name = source.filename().string();
    // Stays equal to the source until a copy is made; the plain copy step further down relies on
    // that comparison.
    std::filesystem::path handedBack = source;

    AgentResult result("last");
    result.kind = entry.kind;
    result.width = entry.pixelWidth;
    result.height = entry.pixelHeight;
    result.date = entry.date;
    result.redacted = entry.kind == CaptureKind::screenshot && command.redact;

    if (entry.kind == CaptureKind::screenshot) {
      std::optional<QImage> image;
      // Loads on first use and at most once. When the cache has the redacted copy and no text is
      // asked for, the picture is never opened.
      auto loaded = [&]() -> const QImage& {
        if (!image) image = ImageExporter::load(source);
        if (!image) throw AgentFailure(AgentExitCode::failed, "Couldn't open " + name + ".");
        return *image;
      };
      // With redaction, the text handed out and the copy's hidden places come
      // from one reading, so both hide the same things.
      std::optional<SensitiveRegionFinder::Findings> findings;
      auto found = [&]() -> const SensitiveRegionFinder::Findings& {
        if (!findings) {
          const QImage& image = loaded();
          performed.marks.mark("loaded");
          findings = sensitive(image, BackingScale::of(image), &performed.marks);
        }
        return *findings;
      };
      if (ocr && command.redact) {
        result.text = found().text();
      } else if (ocr) {
        auto page = TextReader::read(loaded(), true);
        // The recognition error is thrown as it is, before any copy is written.
        if (auto* error = std::get_if<RecognitionError>(&page)) throw *error;
        result.text = std::get<RecognizedPage>(page).text();
      }
      if (command.redact) {
        std::filesystem::path copy =
            destination(command.out, *scratch, FilePath::stem(name), FilePath::extension(name), imageExtensions());
        // The extension of the path really chosen sets both the format and part of the cache's
        // key. An --out of Shot.JPG is looked up as "jpg".
        const std::string extension = Unicode::lowercased(FilePath::extension(copy.filename().string()));
        ImageFormat format = AgentTargets::imageFormat(extension).value_or(ImageFormat::png);
        RedactedCopyCache::Settings settings = cacheSettings;
        settings.extension = extension;
        // A hit yields the count of hidden places along with the copy, so neither recognition nor
        // drawing is needed for it.
        if (auto hidden = cache.reuse(source, settings, copy)) {
          result.hiddenAreas = *hidden;
          performed.marks.mark("copied");
        } else {
          const double scale = BackingScale::of(loaded());
          Redaction shared = redacted(loaded(), found(), scale, std::nullopt, &performed.marks);
          // Written with the quality held in settings, the same value the copy is remembered
          // under.
          writeImage(shared.image, copy, format, settings.quality, scale, &performed.marks);
          result.hiddenAreas = shared.hiddenAreas;
          performed.afterAnswer = [this, source, settings, copy, hidden = shared.hiddenAreas.value_or(0)] {
            redactedCopies_.remember(source, settings, copy, hidden);
          };
        }
        handedBack = copy;
      } else {
        loaded();  // handed back as it is, so it must at least open
      }
    }

    // Recordings and unredacted screenshots come here. The bytes are copied, not converted, so
    // only the source's own extension is accepted.
    if (handedBack == source && command.out) {
      const std::string extension = FilePath::extension(name);
      std::filesystem::path copy = destination(command.out, source.parent_path(), FilePath::stem(name), extension,
                                               {Unicode::lowercased(extension)});
      std::error_code error;
      // With copy_options::none an existing file is an error and is not overwritten.
      std::filesystem::copy_file(source, copy, std::filesystem::copy_options::none, error);
      if (error) throw AgentFailure(AgentExitCode::failed, ImagingError::writeFailed(error.message()).message());
      handedBack = copy;
    }

    result.file = handedBack.string();
    result.label = label;
    performed.result = result;
    return performed;
  };
}

AgentResult AgentController::searchResult(std::vector<SearchHit> hits, const AgentCommand& command) {
  const StoredSearchIndex& index = uses_.ai.index();
  // Cut before the loop, so hits left out below aren't made up for by later ones and the list can
  // end up shorter than maxMatches.
  if (hits.size() > maxMatches) hits.resize(maxMatches);

  const auto* search = std::get_if<AgentAction::Search>(&command.action.value);
  const std::string query = search ? search->query : std::string();

  AgentResult result("history search");
  // The list exists from the start, so a search without hits answers with an empty list and not
  // with none.
  result.matches.emplace();
  for (const SearchHit& hit : hits) {
    AgentSearchMatch match;
    match.file = hit.entry.path;
    const auto smartName = index.smartName(hit.entry.path);
    if (smartName) match.name = AgentTargets::agentText(*smartName, command.redact);
    if (hit.snippet && command.redact) {
      // The hit's own snippet may show hidden text, so the excerpt is made anew. Without one, the
      // hit stays only if the query names a word in the file name or in match.name, the name as
      // handed out. The unhidden smartName isn't consulted, as that would give away a hidden word.
      match.snippet = index.hiddenExcerpt(query, hit.entry.path);
      // Found only by what is hidden: the hit itself would tell of it.
      if (!match.snippet && !CaptureSearchIndex::namesWord(query, FilePath::lastComponent(hit.entry.path)) &&
          !(match.name && CaptureSearchIndex::namesWord(query, *match.name)))
        continue;
    } else if (hit.snippet) {
      match.snippet = *hit.snippet;
    }
    match.date = hit.entry.date;
    result.matches->push_back(std::move(match));
  }
  result.redacted = command.redact;

  if (command.out) {
    std::filesystem::path url =
        destination(command.out, scratchFolder(), "Capture search", command.json ? "json" : "txt", {"json", "txt"});
    // The file's extension outranks the json flag: with --out list.txt the file holds plain text
    // even if the answer is JSON.
    const bool asJson = Unicode::lowercased(FilePath::extension(url.filename().string())) == "json";
    // Rendered before result.file is set, so the saved list doesn't mention its own path.
    std::string text = result.rendered(asJson);
    if (auto error = ImageExporter::writeNew(QByteArray(text.data(), qsizetype(text.size())), url))
      throw AgentFailure(AgentExitCode::failed, ImageExporter::message(*error));
    result.file = url.string();
  }
  return result;
}

}  // namespace pictrove
