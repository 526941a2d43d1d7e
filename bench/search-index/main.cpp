// Times the capture search index on a synthetic history of 10,000 captures
// with 4,000 characters of recognised text each, and beside each query the
// same query through SQLite FTS5 (a ranked query over the same texts and
// names, in memory). Also the time to load the index file and to add one
// entry, and the heap the index takes.
//
//   pictrove-search-bench [runs]
//
// Each figure is the median of `runs` runs (default 15), in wall-clock and
// processor time. "prepared" searches a history matched up with the index
// beforehand, as the application's searcher does; "one-shot" matches the
// history up inside the timing. The ratio is prepared over FTS5; below 0.5 is
// the goal.
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexStore.h"

namespace {

using namespace pictrove;

constexpr std::size_t captureCount = 10000;
constexpr std::uint32_t seed = 20240517;

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Medians of wall-clock time and of processor time; on a busy machine the
// second shows the work itself.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

Timing timing(int runs, const std::function<void()>& work) {
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    const double cpu = processorSeconds();
    work();
    cpus.push_back(processorSeconds() - cpu);
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// Words a text-heavy screen shows: interface words, log and code words, a
// few with accents, in a skewed mix where a few words are everywhere.
const std::vector<std::string> screenWords = {
    "the", "to", "and", "of", "a", "in", "is", "for", "on", "with", "file", "edit", "view", "window", "help",
    "error", "warning", "info", "debug", "settings", "search", "open", "save", "close", "cancel", "ok", "new",
    "delete", "copy", "paste", "undo", "redo", "select", "all", "user", "name", "email", "password", "login",
    "logout", "account", "profile", "home", "back", "next", "previous", "page", "total", "amount", "date", "time",
    "status", "pending", "completed", "failed", "success", "request", "response", "server", "client", "connection",
    "timed", "out", "retry", "network", "port", "host", "config", "build", "test", "passed", "deploy", "release",
    "version", "update", "install", "package", "module", "function", "return", "value", "null", "undefined",
    "exception", "stack", "trace", "line", "column", "main", "src", "index", "app", "component", "props", "state",
    "payment", "invoice", "order", "customer", "price", "tax", "discount", "shipping", "address", "city", "country",
    "kubernetes", "pod", "container", "crash", "restart", "node", "cluster", "namespace", "deployment", "service",
    "docker", "image", "registry", "commit", "branch", "merge", "pull", "push", "review", "issue", "comment",
    "message", "inbox", "sent", "draft", "meeting", "calendar", "today", "tomorrow", "monday", "friday",
    "dashboard", "report", "chart", "table", "column", "filter", "sort", "export", "import", "download", "upload",
    "café", "résumé", "Zürich", "naïve", "Größe", "déjà", "São", "Paulo", "Ångström", "crème",
};

struct Corpus {
  std::vector<SearchIndexEntry> entries;
  std::vector<HistoryEntry> history;
};

std::string screenText(std::mt19937& random, std::discrete_distribution<std::size_t>& pick) {
  std::string text;
  std::size_t lineWords = 0;
  while (text.size() < 4200) {
    std::string word = screenWords[pick(random)];
    const auto roll = random() % 100;
    if (roll < 8) {
      word = std::to_string(random() % 100000);  // amounts, ids, line numbers
    } else if (roll < 12) {
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    } else if (roll < 14) {
      word += std::string(1, "_-."[random() % 3]) + screenWords[pick(random)];
    }
    text += word;
    if (++lineWords > 4 + random() % 9) {
      text += random() % 4 == 0 ? ":\n" : "\n";
      lineWords = 0;
    } else {
      text += random() % 10 == 0 ? ", " : " ";
    }
  }
  return text;
}

Corpus makeCorpus() {
  std::mt19937 random(seed);
  std::vector<double> weights;
  for (std::size_t rank = 0; rank < screenWords.size(); ++rank) weights.push_back(1.0 / static_cast<double>(rank + 3));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  Corpus corpus;
  for (std::size_t i = 0; i < captureCount; ++i) {
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.date = Date{1.7e9 - static_cast<double>(i) * 600};
    char name[96];
    std::snprintf(name, sizeof name, "/home/jo/Pictures/Screenshot %05zu at %02u.%02u.%02u.png", i,
                  static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 60));
    entry.path = name;
    corpus.history.push_back(entry);  // newest first
    std::optional<std::string> smartName;
    if (random() % 3 == 0) smartName = screenWords[pick(random)] + " " + screenWords[pick(random)];
    corpus.entries.push_back(SearchIndexEntry::make(entry.path, screenText(random, pick), smartName));
  }
  return corpus;
}

// Bytes of heap in use.
std::size_t heapInUse() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Fts {
  sqlite3* db = nullptr;

  explicit Fts(const Corpus& corpus) {
    sqlite3_open(":memory:", &db);
    exec("CREATE VIRTUAL TABLE captures USING fts5(name, text)");
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO captures(rowid, name, text) VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (std::size_t i = 0; i < corpus.entries.size(); ++i) {
      const auto& entry = corpus.entries[i];
      const std::string name = std::filesystem::path(entry.path).stem().string() + " " + entry.smartName.value_or("");
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, entry.text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
  }
  ~Fts() { sqlite3_close(db); }

  void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // Every match, best first, as a tool would ask for it.
  std::size_t ranked(const std::string& match) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM captures WHERE captures MATCH ? ORDER BY rank", -1, &query, nullptr);
    sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    std::size_t rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) ++rows;
    sqlite3_finalize(query);
    return rows;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::printf("Capture search on %zu captures of 4,000 characters, median of %d runs\n", captureCount, runs);

  const std::size_t heapBefore = heapInUse();
  const std::size_t residentBefore = residentBytes();
  Corpus corpus = makeCorpus();
  std::size_t textBytes = 0;
  for (const auto& entry : corpus.entries) textBytes += entry.text.size();

  // What the index held before its words were kept: the entries alone.
  const std::size_t heapCorpus = heapInUse();
  std::map<std::string, SearchIndexEntry> entriesOnly;
  for (const auto& entry : corpus.entries) entriesOnly.emplace(entry.path, entry);
  const std::size_t entriesHeap = heapInUse() - heapCorpus;
  entriesOnly.clear();

  const std::size_t heapBeforeIndex = heapInUse();
  const std::size_t residentBeforeIndex = residentBytes();
  auto built = std::chrono::steady_clock::now();
  CaptureSearchIndex index(corpus.entries);
  const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
  const std::size_t indexHeap = heapInUse() - heapBeforeIndex;
  const std::size_t indexResident = residentBytes() - residentBeforeIndex;
  (void)heapBefore;
  (void)residentBefore;

  std::printf("\nStored text: %.1f MiB\n", mib(textBytes));
  std::printf("Heap of the entries alone (the index before): %.1f MiB\n", mib(entriesHeap));
  std::printf("Heap of the index with its words:             %.1f MiB (%.2f x the stored text)\n", mib(indexHeap),
              static_cast<double>(indexHeap) / static_cast<double>(textBytes));
  std::printf("Resident growth while building the index:     %.1f MiB\n", mib(indexResident));
  std::printf("Building the index from the entries:          %.0f ms\n", buildSeconds * 1e3);

  const auto folder = std::filesystem::temp_directory_path() / ("pictrove-search-bench-" + std::to_string(getpid()));
  SearchIndexStore store(folder / "SearchIndex.json");
  if (auto error = store.save(index)) {
    std::fprintf(stderr, "Couldn't write the index: %s\n", error.message().c_str());
    return 1;
  }
  const Timing load = timing(std::min(runs, 5), [&] { (void)store.load(); });
  std::printf("Loading the index file (%.1f MiB):           %.0f ms (processor %.0f ms)\n",
              mib(std::filesystem::file_size(store.url())), load.wall * 1e3, load.cpu * 1e3);
  std::filesystem::remove_all(folder);

  std::mt19937 random(seed + 1);
  std::vector<double> weights;
  for (std::size_t rank = 0; rank < screenWords.size(); ++rank) weights.push_back(1.0 / static_cast<double>(rank + 3));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  int added = 0;
  const std::string addedText = screenText(random, pick);
  const Timing add = timing(std::max(runs, 51), [&] {
    index.update(SearchIndexEntry::make("/home/jo/Pictures/Added " + std::to_string(added++) + ".png", addedText));
  });
  std::printf("Adding one entry:                             %.3f ms (processor %.3f ms)\n", add.wall * 1e3,
              add.cpu * 1e3);

  const SearchableHistory searchable(index, corpus.history);
  Fts fts(corpus);

  struct Query {
    const char* what;
    std::string query;
    std::string match;
  };
  const std::vector<Query> queries = {
      {"two words", "kubernetes crash", "kubernetes crash"},
      {"one common word", "invoice", "invoice"},
      {"three words", "connection timed out", "connection timed out"},
      {"a word found nowhere", "zyxwvut", "zyxwvut"},
      {"a two-letter prefix", "co", "co*"},
  };
  std::printf("\nMilliseconds, wall clock (processor):\n");
  std::printf("%-21s %6s %6s %17s %17s %17s %6s %6s\n", "query", "hits", "FTS5", "prepared", "one-shot", "FTS5",
              "ratio", "(cpu)");
  for (const Query& q : queries) {
    std::size_t hits = 0, rows = 0;
    const Timing prepared = timing(runs, [&] { hits = index.search(q.query, searchable, 10).size(); });
    const Timing oneShot = timing(runs, [&] { (void)index.search(q.query, corpus.history, 10); });
    const Timing ranked = timing(runs, [&] { rows = fts.ranked(q.match); });
    std::printf("%-21s %6zu %6zu %8.3f (%6.3f) %8.3f (%6.3f) %8.3f (%6.3f) %6.3f %6.3f\n", q.what, hits, rows,
                prepared.wall * 1e3, prepared.cpu * 1e3, oneShot.wall * 1e3, oneShot.cpu * 1e3, ranked.wall * 1e3,
                ranked.cpu * 1e3, prepared.wall / ranked.wall, prepared.cpu / ranked.cpu);
  }
  std::printf("\nHits differ from FTS5's rows where a word matches inside other words or only\n"
              "in the file name; both list every match, best first.\n");
  return 0;
}
