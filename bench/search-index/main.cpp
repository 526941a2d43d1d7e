// Times the capture search index on synthetic histories of 10,000 and 50,000
// captures with 4,000 characters of recognised text each, beside SQLite FTS5
// over the same texts and names, in memory, in the same run.
//
//   pictrove-search-bench [runs] [captures…]
//
// Each time is the median of `runs` runs (default 9), wall clock and, in
// brackets, processor time. For each query:
//   every hit   the whole result list, every hit with its snippet, on a history
//               matched up with the index beforehand (as the searcher keeps it);
//   first       the same, matching the history up inside the timing (a
//               one-shot search over a plain list of history entries);
//   FTS5 200    FTS5's ranked query for the best 200 rows with their snippets.
// Goals, printed as ratios: every hit no slower than FTS5 200 (ratio ≤ 1);
// a word found nowhere answered at once, also on the application's first
// search: one search on an index just loaded from its file, with the history
// matched up ahead as the searcher does after each change; the loaded index
// no more than 1.5 times its text in memory; loading under 0.3 s at 10,000
// captures, in a fresh process as the application loads it at start.
//
// Then the first search after a start, beside FTS5's: a word found nowhere,
// each side in a fresh process, interleaved, timed in the process from
// opening its file to the answer (both files just written, so in the page
// cache): ours opens the terms beside the index file and answers among the
// history, read before the clock starts as the application has it, its file
// names laid out ahead as the searcher does after each change of it; FTS5
// opens its database file, prepares the query and steps it. Goal: ours
// within 1 ms at every size.
//
// Then the History window's list for a word found nowhere and for a common
// one, with the index's text: over the plain history, and with the search
// made ready for it as the window keeps it between keystrokes.
//
//   pictrove-search-bench --load FILE
// loads FILE once and prints its wall-clock and processor seconds;
//   pictrove-search-bench --first FILE
// loads FILE and prints the same of one search for a word found nowhere;
//   pictrove-search-bench --open-first FILE HISTORY
// opens the terms beside FILE and prints the same of answering a word found
// nowhere among the paths listed in HISTORY, one a line;
//   pictrove-search-bench --fts-first DATABASE
// prints the same of FTS5 opening DATABASE and answering that word;
//   pictrove-search-bench --write FILE COUNT
// writes the index file of COUNT synthetic captures to FILE, to profile.
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchTerms.h"
#include "Core/History/HistoryBrowser.h"
#include "Core/History/PreparedHistorySearch.h"

namespace {

using namespace pictrove;

constexpr std::uint32_t seed = 20240517;
constexpr double loadGoalSeconds = 0.3;
constexpr double memoryGoal = 1.5;
constexpr double firstSearchGoalSeconds = 0.001;
const std::string nowhere = "zyxwvut";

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
  // Both clocks are read before anything is stored: a heap just filled by
  // loading an index makes even a small allocation slow.
  std::vector<double> walls, cpus;
  walls.reserve(static_cast<std::size_t>(runs));
  cpus.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    const double cpu = processorSeconds();
    work();
    const double cpuSpent = processorSeconds() - cpu;
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpus.push_back(cpuSpent);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

Timing median(std::vector<Timing> times) {
  std::vector<double> walls, cpus;
  for (const Timing& t : times) {
    walls.push_back(t.wall);
    cpus.push_back(t.cpu);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return Timing{walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// Runs this program with `mode` on `files` in a process of
// its own, as the application loads the index at start, before anything else
// fills its heap or runs its code.
std::optional<Timing> inFreshProcess(const char* mode, const std::vector<std::string>& files) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(mode)};
  for (const std::string& file : files) argv.push_back(const_cast<char*>(file.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  Timing t;
  if (std::sscanf(answer.c_str(), "%lf %lf", &t.wall, &t.cpu) != 2) return std::nullopt;
  return t;
}

std::optional<Timing> fresh(const char* mode, int runs, const std::filesystem::path& file) {
  std::vector<Timing> times;
  for (int i = 0; i < runs; ++i) {
    const auto t = inFreshProcess(mode, {file.string()});
    if (!t) return std::nullopt;
    times.push_back(*t);
  }
  return median(std::move(times));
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

std::discrete_distribution<std::size_t> skewedPick() {
  std::vector<double> weights;
  for (std::size_t rank = 0; rank < screenWords.size(); ++rank) weights.push_back(1.0 / static_cast<double>(rank + 3));
  return {weights.begin(), weights.end()};
}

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

Corpus makeCorpus(std::size_t count) {
  std::mt19937 random(seed);
  auto pick = skewedPick();
  Corpus corpus;
  for (std::size_t i = 0; i < count; ++i) {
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
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks are mapped on their own and counted apart.
  return heap.uordblks + heap.hblkhd;
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The snippet is about as long as ours: some 14 words around the match.
constexpr const char* bestRowsQuery =
    "SELECT rowid, snippet(captures, 1, '', '', '…', 14) FROM captures WHERE captures MATCH ? "
    "ORDER BY rank LIMIT 200";

struct Fts {
  sqlite3* db = nullptr;
  sqlite3_stmt* best = nullptr;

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
    exec("INSERT INTO captures(captures) VALUES('optimize')");
    sqlite3_prepare_v2(db, bestRowsQuery, -1, &best, nullptr);
  }
  ~Fts() {
    sqlite3_finalize(best);
    sqlite3_close(db);
  }

  void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // The best 200 rows with their snippets, as a search box would ask.
  std::size_t best200(const std::string& match) {
    sqlite3_reset(best);
    sqlite3_bind_text(best, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    std::size_t rows = 0;
    while (sqlite3_step(best) == SQLITE_ROW) {
      ++rows;
      (void)sqlite3_column_text(best, 1);
    }
    return rows;
  }
};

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
    {"an accented word", "Größe", "größe"},
};

// Everything for one size; returns whether every goal was met.
bool benchmark(std::size_t captureCount, int runs) {
  std::printf("\n== %zu captures of 4,000 characters, median of %d runs ==\n", captureCount, runs);
  Corpus corpus = makeCorpus(captureCount);
  std::size_t textBytes = 0;
  for (const auto& entry : corpus.entries) textBytes += entry.text.size();

  const auto folder = std::filesystem::temp_directory_path() / ("pictrove-search-bench-" + std::to_string(getpid()));
  SearchIndexStore store(folder / "SearchIndex.json");
  if (auto error = store.save(CaptureSearchIndex(corpus.entries))) {
    std::fprintf(stderr, "Couldn't write the index: %s\n", error.message().c_str());
    return false;
  }
  const std::size_t fileBytes = std::filesystem::file_size(store.url());
  const std::optional<Timing> freshLoad = fresh("--load", std::min(runs, 5), store.url());
  const std::optional<Timing> freshFirst = fresh("--first", std::min(runs, 5), store.url());
  if (!freshLoad || !freshFirst) {
    std::fprintf(stderr, "Couldn't load the index in a process of its own\n");
    std::filesystem::remove_all(folder);
    return false;
  }
  const Timing load = *freshLoad;
  const Timing warmLoad = timing(std::min(runs, 5), [&] { (void)store.load(); });

  // The index as the application holds it: loaded from its file.
  const std::size_t heapBefore = heapInUse();
  CaptureSearchIndex index = store.load();
  const std::size_t indexHeap = heapInUse() - heapBefore;
  const double memoryRatio = static_cast<double>(indexHeap) / static_cast<double>(textBytes);

  std::printf("Recognised text %.1f MiB, index file %.1f MiB\n", mib(textBytes), mib(fileBytes));
  std::printf("Index in memory: %.1f MiB = %.2f x its text (goal <= %.1f: %s)\n", mib(indexHeap), memoryRatio,
              memoryGoal, memoryRatio <= memoryGoal ? "met" : "NOT met");
  const bool loadCounts = captureCount <= 10000;
  std::printf("Loading the index file in a fresh process: %.0f ms (processor %.0f ms)", load.wall * 1e3,
              load.cpu * 1e3);
  if (loadCounts) {
    std::printf(" = %.2f x the goal of %.1f s (%s)", load.wall / loadGoalSeconds, loadGoalSeconds,
                load.wall <= loadGoalSeconds ? "met" : "NOT met");
  }
  std::printf("\nLoading it again in this process: %.0f ms (processor %.0f ms)\n", warmLoad.wall * 1e3,
              warmLoad.cpu * 1e3);

  std::mt19937 random(seed + 1);
  auto pick = skewedPick();
  int added = 0;
  const std::string addedText = screenText(random, pick);
  CaptureSearchIndex grown = index;
  // The first one lays out what adding words needs, which a loaded index
  // doesn't hold.
  const Timing firstAdd = timing(1, [&] {
    grown.update(SearchIndexEntry::make("/home/jo/Pictures/Added first.png", addedText));
  });
  std::printf("Adding the first entry after loading: %.3f ms (processor %.3f ms)\n", firstAdd.wall * 1e3,
              firstAdd.cpu * 1e3);
  const Timing add = timing(std::max(runs, 51), [&] {
    grown.update(SearchIndexEntry::make("/home/jo/Pictures/Added " + std::to_string(added++) + ".png", addedText));
  });
  std::printf("Adding one entry: %.3f ms (processor %.3f ms)\n", add.wall * 1e3, add.cpu * 1e3);

  const Timing matchUp = timing(runs, [&] { SearchableHistory(index, corpus.history); });
  std::printf("Matching the history up with the index: %.2f ms (processor %.2f ms)\n", matchUp.wall * 1e3,
              matchUp.cpu * 1e3);
  const SearchableHistory searchable(index, corpus.history);
  Fts fts(corpus);

  std::printf("\nMilliseconds, wall clock (processor); ratios of wall clock (processor) over FTS5 200:\n");
  std::printf("%-21s %6s %17s %17s %17s %15s %15s\n", "query", "hits", "every hit", "first", "FTS5 200",
              "every hit/FTS5", "first/FTS5");
  bool met = memoryRatio <= memoryGoal && (!loadCounts || load.wall <= loadGoalSeconds);
  for (const Query& q : queries) {
    std::size_t hits = 0;
    const Timing every = timing(runs, [&] { hits = index.search(q.query, searchable).size(); });
    const Timing first = timing(runs, [&] { (void)index.search(q.query, corpus.history); });
    const Timing peer = timing(runs, [&] { (void)fts.best200(q.match); });
    const double everyRatio = every.wall / peer.wall, firstRatio = first.wall / peer.wall;
    std::printf("%-21s %6zu %8.3f (%6.3f) %8.3f (%6.3f) %8.3f (%6.3f) %6.2f (%6.2f) %6.2f (%6.2f)\n", q.what, hits,
                every.wall * 1e3, every.cpu * 1e3, first.wall * 1e3, first.cpu * 1e3, peer.wall * 1e3,
                peer.cpu * 1e3, everyRatio, every.cpu / peer.cpu, firstRatio, first.cpu / peer.cpu);
    met = met && everyRatio <= 1.0;
  }

  // The application's first search for a word found nowhere: on an index
  // just loaded, with the history matched up ahead.
  std::vector<double> firstWalls, firstCpus;
  for (int i = 0; i < std::min(runs, 3); ++i) {
    const CaptureSearchIndex loaded = store.load();
    const SearchableHistory ahead(loaded, corpus.history);
    // Only the search is timed cold, not this program's own clock reading.
    (void)timing(1, [] {});
    const Timing once = timing(1, [&] { (void)loaded.search("zyxwvut", ahead); });
    firstWalls.push_back(once.wall);
    firstCpus.push_back(once.cpu);
  }
  std::sort(firstWalls.begin(), firstWalls.end());
  std::sort(firstCpus.begin(), firstCpus.end());
  const Timing nowherePeer = timing(runs, [&] { (void)fts.best200("zyxwvut"); });
  const double nowhereRatio = firstWalls[firstWalls.size() / 2] / nowherePeer.wall;
  std::printf("A word found nowhere, the application's first search (index just loaded, history matched ahead): "
              "%.3f ms (processor %.3f ms) = %.2f x FTS5 200 (%s)\n",
              firstWalls[firstWalls.size() / 2] * 1e3, firstCpus[firstCpus.size() / 2] * 1e3, nowhereRatio,
              nowhereRatio <= 1.0 ? "met" : "NOT met");
  std::printf("The same in a fresh process, its code run for the first time: %.3f ms (processor %.3f ms)\n",
              freshFirst->wall * 1e3, freshFirst->cpu * 1e3);
  met = met && nowhereRatio <= 1.0;

  // The first search after a start, before the index is read, beside FTS5
  // opening its file: fresh processes, one of each in turn.
  const auto database = folder / "captures.db";
  const auto historyList = folder / "history.txt";
  fts.exec(("VACUUM INTO '" + database.string() + "'").c_str());
  {
    std::ofstream list(historyList);
    for (const auto& entry : corpus.history) list << entry.path << '\n';
  }
  std::vector<Timing> ours, theirs;
  for (int i = 0; i < std::max(runs, 9); ++i) {
    const auto a = inFreshProcess("--open-first", {store.url().string(), historyList.string()});
    const auto b = inFreshProcess("--fts-first", {database.string()});
    if (!a || !b) {
      std::fprintf(stderr, "Couldn't answer the first search in a process of its own\n");
      std::filesystem::remove_all(folder);
      return false;
    }
    ours.push_back(*a);
    theirs.push_back(*b);
  }
  const Timing open = median(std::move(ours)), peerOpen = median(std::move(theirs));
  const bool openMet = open.wall <= firstSearchGoalSeconds;
  std::printf("First search after a start, a word found nowhere, fresh processes interleaved, timed from opening "
              "the file to the answer (terms %.2f MiB, FTS5 database %.1f MiB): ours %.3f ms (processor %.3f ms), "
              "FTS5 %.3f ms (processor %.3f ms) = %.2f x FTS5; goal <= %.0f ms: %s\n",
              mib(std::filesystem::file_size(SearchTerms::beside(store.url()))),
              mib(std::filesystem::file_size(database)), open.wall * 1e3, open.cpu * 1e3, peerOpen.wall * 1e3,
              peerOpen.cpu * 1e3, open.wall / peerOpen.wall, firstSearchGoalSeconds * 1e3,
              openMet ? "met" : "NOT met");
  met = met && openMet;
  // The History window's list for a query, its names given and its text
  // from the index: over the plain history, on the first keystroke (which
  // makes the search ready for this history and index) and on the later
  // ones, as the window lists it after each keystroke.
  const auto shared = std::make_shared<const std::vector<HistoryEntry>>(corpus.history);
  const Timing ready = timing(std::min(runs, 3), [&] { PreparedHistorySearch(index, shared); });
  std::printf("Making the History window's search ready: %.2f ms (processor %.2f ms)\n", ready.wall * 1e3,
              ready.cpu * 1e3);
  const PreparedHistorySearch prepared(index, shared);
  for (const char* query : {"zyxwvut", "invoice"}) {
    std::size_t listed = 0;
    const Timing plain = timing(std::min(runs, 3), [&] {
      listed = HistoryBrowser::listed(*shared, HistoryFilter::all, query, &index).size();
    });
    const Timing later = timing(runs, [&] {
      listed = HistoryBrowser::listed(*shared, HistoryFilter::all, query, &index, &prepared).size();
    });
    std::printf("The History window's list for \"%s\": %zu entries; over the plain history %.3f ms (processor "
                "%.3f ms); first keystroke %.3f ms; later keystrokes %.3f ms (processor %.3f ms)\n",
                query, listed, plain.wall * 1e3, plain.cpu * 1e3, (ready.wall + later.wall) * 1e3, later.wall * 1e3,
                later.cpu * 1e3);
  }
  std::filesystem::remove_all(folder);
  std::printf("Goals at %zu captures: %s\n", captureCount, met ? "all met" : "NOT all met");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load") {
    const Timing once = timing(1, [&] { (void)SearchIndexStore(argv[2]).load(); });
    std::printf("%.6f %.6f\n", once.wall, once.cpu);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--first") {
    // The first search after a start: a word found nowhere, on the index
    // just loaded, with the history matched up ahead.
    const CaptureSearchIndex index = SearchIndexStore(argv[2]).load();
    std::vector<HistoryEntry> history;
    for (const auto& [path, entry] : index.entries()) {
      history.emplace_back();
      history.back().id = Uuid::random();
      history.back().path = path;
      history.back().date = Date{1.7e9 - static_cast<double>(history.size()) * 600};
    }
    const SearchableHistory ahead(index, history);
    (void)timing(1, [] {});
    const Timing once = timing(1, [&] { (void)index.search("zyxwvut", ahead); });
    std::printf("%.6f %.6f\n", once.wall, once.cpu);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--open-first") {
    // The history as the application holds it at start, read before the clock starts.
    std::vector<HistoryEntry> history;
    std::ifstream paths(argv[3]);
    for (std::string path; std::getline(paths, path);) {
      history.emplace_back();
      history.back().path = path;
      history.back().date = Date{1.7e9 - static_cast<double>(history.size()) * 600};
    }
    // Laid out ahead, as the searcher does after each change of the history.
    const HistoryNames names(history);
    (void)timing(1, [] {});
    bool answered = false;
    const Timing once = timing(1, [&] {
      if (const auto terms = SearchTerms::open(argv[2])) answered = terms->answer(nowhere, history, names).has_value();
    });
    if (!answered) {
      std::fprintf(stderr, "The terms beside %s didn't answer\n", argv[2]);
      return 1;
    }
    std::printf("%.6f %.6f\n", once.wall, once.cpu);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--fts-first") {
    (void)timing(1, [] {});
    int rows = -1;
    const Timing once = timing(1, [&] {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
      sqlite3_stmt* best = nullptr;
      if (sqlite3_prepare_v2(db, bestRowsQuery, -1, &best, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(best, 1, nowhere.c_str(), -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(best) == SQLITE_ROW) ++rows;
      }
      // Not closed: the answer is in, and the process ends.
    });
    if (rows != 0) {
      std::fprintf(stderr, "FTS5 didn't answer from %s\n", argv[2]);
      return 1;
    }
    std::printf("%.6f %.6f\n", once.wall, once.cpu);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--write") {
    const Corpus corpus = makeCorpus(static_cast<std::size_t>(std::atol(argv[3])));
    if (auto error = SearchIndexStore(argv[2]).save(CaptureSearchIndex(corpus.entries))) {
      std::fprintf(stderr, "Couldn't write the index: %s\n", error.message().c_str());
      return 1;
    }
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atol(argv[i])));
  if (sizes.empty()) sizes = {10000, 50000};
  std::printf("Capture search beside SQLite FTS5 %s\n", sqlite3_libversion());
  bool met = true;
  for (std::size_t size : sizes) met = benchmark(size, runs) && met;
  std::printf("\nHits differ from FTS5's rows where a word matches inside other words or only\n"
              "in the file name; ours lists every match with its snippet, FTS5 the best 200.\n");
  return met ? 0 : 1;
}
