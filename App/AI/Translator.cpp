#include "App/AI/Translator.h"

#include <mutex>

#include <libexttextcat/textcat.h>

#include "Core/Base/Environment.h"
#include "Platform/PrivateFolder.h"
#include "Core/Base/Uuid.h"
#include "SibraKit/SibraAI/CommandLineRun.h"

namespace pictrove {

std::vector<TranslationPair> Translator::installedPairs() const {
  std::vector<std::string> names;
  std::error_code error;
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
  std::filesystem::create_directory(folder, error);
  if (error) return Failure{error.message()};
  struct Removal {
    std::filesystem::path path;
    ~Removal() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removal{folder};

  std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  sibra::Cancellation never;
  auto ran = sibra::CommandLineRun::run(program.string(), {"-u", "-f", "txt", pair.mode}, environment, text, folder,
                                        {timeLimit, std::chrono::milliseconds(1'000)}, never);
  if (auto* failure = std::get_if<sibra::AIFailure>(&ran)) return Failure{sibra::describe(*failure)};
  const auto& output = std::get<sibra::CommandLineRun::Output>(ran);
  if (output.timedOut) return Failure{"The translator took too long."};
  if (output.status != 0) {
    std::string why = output.standardError.substr(0, output.standardError.find('\n'));
    return Failure{why.empty() ? "The translator stopped with status " + std::to_string(output.status) + "." : why};
  }
  std::string translated = output.standardOutput;
  while (!translated.empty() && (translated.back() == '\n' || translated.back() == ' ')) translated.pop_back();
  return translated;
}

std::variant<std::string, Translator::Failure> Translator::translate(const std::string& text,
                                                                    const std::vector<TranslationPair>& route) const {
  if (route.empty()) return Failure{"No translation mode leads there."};
  std::string current = text;
  for (const TranslationPair& step : route) {
    auto result = translate(current, step);
    if (auto* failure = std::get_if<Failure>(&result)) return *failure;
    current = std::get<std::string>(std::move(result));
  }
  return current;
}

namespace LanguageDetector {

std::optional<std::string> detect(const std::string& text) {
  static std::mutex lock;
  static void* handle = nullptr;
  static bool tried = false;
  std::lock_guard guard(lock);
  if (!tried) {
    tried = true;
    handle = special_textcat_Init("/usr/share/libexttextcat/fpdb.conf", "/usr/share/libexttextcat/");
  }
  if (handle == nullptr) return std::nullopt;
  // A few hundred bytes decide; more only takes longer.
  std::string sample = text.substr(0, 2000);
  const char* answer = textcat_Classify(handle, sample.data(), sample.size());
  if (answer == nullptr || answer[0] != '[') return std::nullopt;
  std::string first(answer + 1);
  first = first.substr(0, first.find(']'));
  // "en--utf8", "zh-CN-utf8": the language comes first.
  std::string code = TranslationPairs::baseLanguage(first);
  if (code.empty()) return std::nullopt;
  return code;
}

}  // namespace LanguageDetector

}  // namespace pictrove
