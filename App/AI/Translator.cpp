/*
 * Runs translations through an external command-line program and guesses a text's language from
 * n-gram profiles. Mode files found on disk become language pairs; a route of such pairs is walked
 * one program run at a time, each run in a temporary folder that is removed afterwards. Failures
 * come back as values holding a readable description. Detection is separate from translation: it
 * loads the profiles once per process, measures the text against them, and hands the ranked
 * guesses to the shared rule that picks a source language.
 */
#include "App/AI/Translator.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include <libexttextcat/fingerprint.h>

#include "Core/AI/TextLanguage.h"
#include "Core/Base/Environment.h"
#include "Core/Base/PrivateDirectory.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "Core/Base/Uuid.h"
#include "SibraKit/SibraAI/CommandLineRun.h"

namespace pictrove {

std::vector<TranslationPair> Translator::installedPairs() const {
  std::vector<std::string> names;
  std::error_code error;
  // The error-code forms of the iterator keep a missing or unreadable folder from throwing: the
  // loop simply ends, with the names gathered so far. A file "en-es.mode" gives the name "en-es".
  for (std::filesystem::directory_iterator it(modesFolder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".mode") names.push_back(it->path().stem().string());
  return TranslationPairs::pairs(names);
}

std::variant<std::string, Translator::Failure> Translator::translate(const std::string& text,
                                                                    const TranslationPair& pair) const {
  std::error_code error;
  std::filesystem::path root = PrivateFolder::root(processEnvironment(), error);
  if (error) return Failure{error.message()};
  // The translator writes nothing, but runs in a folder of its own all the same.
  const std::filesystem::path folder = root / ("Pictrove Translate-" + Uuid::random().string());
  // The folder must be made before the guard below exists, so a failed creation returns without
  // removing anything at that path.
  if ((error = PrivateDirectory::makeNew(folder))) return Failure{error.message()};
  // Removes the folder on every return below, whether success or failure. The error-code overload
  // matters because a destructor must not throw.
  struct Removal {
    std::filesystem::path path;
    ~Removal() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removal{folder};

  std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  sibra::Cancellation never;
  // The text is passed apart from the arguments, so a text starting with a dash can't be taken for
  // an option.
  auto ran = sibra::CommandLineRun::run(program.string(), {"-u", "-f", "txt", pair.mode}, environment, text, folder,
                                        {timeLimit, std::chrono::milliseconds(1'000)}, never);
  if (auto* failure = std::get_if<sibra::AIFailure>(&ran)) return Failure{sibra::describe(*failure)};
  const auto& output = std::get<sibra::CommandLineRun::Output>(ran);
  // Checked before the status, so a run cut off by the limit is reported as such and not by its
  // exit status.
  if (output.timedOut) return Failure{"The translator took too long."};
  if (output.status != 0) {
    // Only the first line of the error output is shown: "No mode\nUsage" gives "No mode". Without
    // a line feed, find gives npos and the whole output is kept; an empty first line falls back to
    // the status number.
    std::string why = output.standardError.substr(0, output.standardError.find('\n'));
    return Failure{why.empty() ? "The translator stopped with status " + std::to_string(output.status) + "." : why};
  }
  std::string translated = output.standardOutput;
  while (!translated.empty() && (translated.back() == '\n' || translated.back() == ' ')) translated.pop_back();
  return translated;
}

std::variant<std::string, Translator::Failure> Translator::translate(const std::string& text,
                                                                    const std::vector<TranslationPair>& route) const {
  // An empty route is a failure; otherwise the loop would hand back the untranslated text as if it
  // were a result.
  if (route.empty()) return Failure{"No translation mode leads there."};
  std::string current = text;
  for (const TranslationPair& step : route) {
    auto result = translate(current, step);
    // The first failing step ends the route, and what earlier steps produced is dropped.
    if (auto* failure = std::get_if<Failure>(&result)) return *failure;
    current = std::get<std::string>(std::move(result));
  }
  return current;
}

namespace LanguageDetector {

namespace {

constexpr const char* profiles = "/usr/share/libexttextcat/";
// The n-grams a profile keeps, as the detector's own classifier reads them.
constexpr int ngrams = 400;

struct FingerprintDone {
  void operator()(void* fingerprint) const { fp_Done(fingerprint); }
};
// The profiles are kept for the process's life and freed with it.
using Fingerprint = std::unique_ptr<void, FingerprintDone>;

struct Profile {
  Fingerprint fingerprint;
  std::string language;
};

// Each language's profile, read once: the classifier's own answer names at
// most five languages, and none when more are about as likely, which short
// screenshot text often makes them.
const std::vector<Profile>& loadedProfiles() {
  // Initialised once, even with several threads calling. An empty result is kept too, so profiles
  // installed later are seen only after a restart.
  static const std::vector<Profile> loaded = [] {
    std::vector<Profile> out;
    std::ifstream list(std::string(profiles) + "fpdb.conf");
    std::string line;
    while (std::getline(list, line)) {
      // Cuts off a comment; the rest must hold a file and a name, so blank and comment-only lines
      // are skipped.
      std::istringstream fields(line.substr(0, line.find('#')));
      std::string file, name;
      if (!(fields >> file >> name)) continue;
      Fingerprint fingerprint(fp_Init(name.c_str()));
      fp_SetProperty(fingerprint.get(), TCPROP_UTF8AWARE, TC_TRUE);
      if (fp_Read(fingerprint.get(), (profiles + file).c_str(), ngrams) == 0) continue;
      // "en--utf8", "zh-CN-utf8": the language comes first.
      out.push_back({std::move(fingerprint), TranslationPairs::baseLanguage(name)});
    }
    return out;
  }();
  return loaded;
}

}  // namespace

std::vector<LanguageGuess> ranked(const std::string& text) {
  const std::vector<Profile>& known = loadedProfiles();
  if (known.empty()) return {};
  // A few hundred bytes decide; more only takes longer.
  const std::string sample = text.substr(0, 2000);
  Fingerprint unknown(fp_Init("sample"));
  fp_SetProperty(unknown.get(), TCPROP_UTF8AWARE, TC_TRUE);
  // Zero means no fingerprint could be made from the sample, which gives an empty ranking.
  if (fp_Create(unknown.get(), sample.data(), uint4(sample.size()), ngrams) == 0) return {};
  std::vector<LanguageGuess> out;
  for (const Profile& profile : known) {
    if (profile.language.empty()) continue;
    // The comparison gives up once a distance passes the cutoff; the largest cutoff yields full
    // distances that can be ranked against each other.
    const long distance = fp_Compare(profile.fingerprint.get(), unknown.get(), std::numeric_limits<sint4>::max());
    // A language with several profiles (scripts, regions) counts once, at its nearest.
    auto same = std::find_if(out.begin(), out.end(), [&](const LanguageGuess& g) { return g.language == profile.language; });
    // Two profiles of one language at 900 and 700 leave a single guess at 700.
    if (same == out.end()) out.push_back({profile.language, distance});
    else same->distance = std::min(same->distance, distance);
  }
  // Stable, so languages at equal distance stay in the order of the profile list.
  std::stable_sort(out.begin(), out.end(), [](const LanguageGuess& a, const LanguageGuess& b) { return a.distance < b.distance; });
  return out;
}

std::optional<std::string> detect(const std::string& text, const std::string& target,
                                  const std::vector<TranslationPair>& pairs) {
  return TextLanguage::choose(ranked(text), target, pairs);
}

}  // namespace LanguageDetector

}  // namespace pictrove
