// The first search after a start, beside SQLite FTS5 over the same text: a
// synthetic history of 1,000, 10,000 and 50,000 captures with 4,000
// characters of recognised text each, written as the application writes
// its files (SearchIndex.json and the lookup beside it) and as an FTS5
// database of the same names and texts.
//
//   pictrove-search-bench [runs] [captures…]      (bench/search-index.sh pins it to three cores)
//
// Each search runs in a fresh process of this program, ours and FTS5's by
// turns, and is timed from before the process is made to its end, the
// median of `runs` (default 5): wall clock and, in brackets, processor time.
// FTS5's opens its database and answers. Ours first lays out the history
// the application holds from its start (paths and dates, read from a list),
// which its search is asked among; then it opens the index and answers.
// Its figure is the whole process less that laying out, which FTS5's
// process has no part of; the whole is printed beside it.
// Each query is asked twice, the same question of both:
//   top 200   the best 200 hits with their snippets (FTS5: ORDER BY rank LIMIT 200);
//   all       every hit, best first, each with its snippet (FTS5: ORDER BY rank).
// Then the same search again in that process ("again"), and what the index
// costs in memory: the process's resident memory once the index is open
// and searched and the answer let go, less what it was before the index
// was opened. Goals at 50,000 captures: the first search within 2x of
// FTS5's for every query, and the index under 30 MB resident.
//
// Hits differ from FTS5's rows where a word matches inside other words or
// only in a file name: ours finds "co" inside "deco", FTS5's "co*" only at
// a word's start, and each ranks its own way.
//
//   pictrove-search-bench --ours FOLDER QUERY LIMIT
//   pictrove-search-bench --fts FOLDER QUERY LIMIT
// answer one query in this process (LIMIT 0: every hit) and print what the
// parent reads;
//   pictrove-search-bench --write FOLDER COUNT
// writes the files of COUNT synthetic captures into FOLDER, to profile.
#include <malloc.h>
#include <sqlite3.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchLookupFile.h"
#include "Core/AI/StoredSearchIndex.h"

namespace {

using namespace pictrove;
namespace fs = std::filesystem;

constexpr std::uint32_t seed = 20240517;
constexpr double firstSearchGoal = 2.0;
constexpr double memoryGoalMiB = 30;
constexpr std::size_t topN = 200;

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

struct Corpus {
  std::map<std::string, SearchIndexEntry> entries;
  std::vector<HistoryEntry> history;  // newest first
};

Corpus makeCorpus(std::size_t count) {
  std::mt19937 random(seed);
  auto pick = skewedPick();
  Corpus corpus;
  for (std::size_t i = 0; i < count; ++i) {
    HistoryEntry entry;
    entry.date = Date{1.7e9 - static_cast<double>(i) * 600};
    char name[96];
    std::snprintf(name, sizeof name, "/home/jo/Pictures/Screenshot %05zu at %02u.%02u.%02u.png", i,
                  static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 60));
    entry.path = name;
    corpus.history.push_back(entry);
    std::optional<std::string> smartName;
    if (random() % 3 == 0) smartName = screenWords[pick(random)] + " " + screenWords[pick(random)];
    corpus.entries.emplace(entry.path, SearchIndexEntry::make(entry.path, screenText(random, pick), smartName));
  }
  return corpus;
}

// The history as the application holds it once read at start: path and
// date of each entry, one a line.
void writeHistory(const Corpus& corpus, const fs::path& file) {
  std::ofstream out(file);
  for (const HistoryEntry& entry : corpus.history) out << std::fixed << entry.date.secondsSince1970 << '\t' << entry.path << '\n';
}

// Read in one piece and taken apart in place, as little as the list costs.
std::vector<HistoryEntry> readHistory(const fs::path& file) {
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(fs::file_size(file)));
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<HistoryEntry> history;
  history.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::size_t tab = bytes.find('\t', at);
    if (tab < end) {
      HistoryEntry& entry = history.emplace_back();
      entry.date = Date{std::strtod(bytes.c_str() + at, nullptr)};
      entry.path.assign(bytes, tab + 1, end - tab - 1);
    }
    at = end + 1;
  }
  return history;
}

// FTS5's question: the snippet about as long as ours, some 14 words.
std::string ftsQuery(std::size_t limit) {
  std::string sql =
      "SELECT rowid, snippet(captures, 1, '', '', '\u2026', 14) FROM captures WHERE captures MATCH ? ORDER BY rank";
  if (limit > 0) sql += " LIMIT " + std::to_string(limit);
  return sql;
}

void exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void writeFts(const Corpus& corpus, const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  exec(db, "PRAGMA journal_mode=OFF");
  exec(db, "PRAGMA synchronous=OFF");
  exec(db, "CREATE VIRTUAL TABLE captures USING fts5(name, text)");
  exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO captures(rowid, name, text) VALUES(?, ?, ?)", -1, &insert, nullptr);
  for (std::size_t i = 0; i < corpus.history.size(); ++i) {
    const SearchIndexEntry& entry = corpus.entries.at(corpus.history[i].path);
    const std::string name = fs::path(entry.path).stem().string() + " " + entry.smartName.value_or("");
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, entry.text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  exec(db, "INSERT INTO captures(captures) VALUES('optimize')");
  sqlite3_close(db);
}

// Kilobytes of the status line `key` of this process.
long statusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
  return 0;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What a child prints: hits, the second search's seconds, the resident
// kilobytes before the index was opened, once it was searched and the
// answer let go, and at most; and the wall and processor seconds it took to
// lay out the history, which FTS5's process has no part of.
struct Answer {
  double wall = 0;
  double cpu = 0;
  double historyWall = 0;
  double historyCpu = 0;
  long hits = 0;
  double again = 0;
  long before = 0;
  long after = 0;
  long peak = 0;
};

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int ours(const fs::path& folder, const std::string& query, std::size_t limit,
         std::chrono::steady_clock::time_point started) {
  const std::vector<HistoryEntry> history = readHistory(folder / "history.txt");
  const double historyWall = seconds(std::chrono::steady_clock::now() - started);
  const double historyCpu = processorSeconds();
  malloc_trim(0);
  const long before = statusKiB("VmRSS:");
  const std::size_t excerpts = limit > 0 ? limit : CaptureSearchIndex::everyHit;
  long hits = 0;
  std::optional<StoredSearchIndex> index;
  {
    index.emplace(SearchIndexStore(folder / "SearchIndex.json").open());
    auto found = index->search(query, history, excerpts);
    if (!found || !index->base()) return 1;
    if (limit > 0 && found->size() > limit) found->resize(limit);
    hits = static_cast<long>(found->size());
  }
  malloc_trim(0);
  const long after = statusKiB("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  (void)index->search(query, history, excerpts);
  const double again = seconds(std::chrono::steady_clock::now() - start);
  std::printf("%ld %.6f %ld %ld %ld %.6f %.6f\n", hits, again, before, after, statusKiB("VmHWM:"), historyWall,
              historyCpu);
  // The answer is in: what was made is left to the process's end.
  std::fflush(stdout);
  _exit(0);
}

int fts(const fs::path& folder, const std::string& query, std::size_t limit) {
  const long before = statusKiB("VmRSS:");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((folder / "captures.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  const auto run = [&] {
    sqlite3_stmt* statement = nullptr;
    long rows = -1;
    if (sqlite3_prepare_v2(db, ftsQuery(limit).c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(statement, 1, query.c_str(), -1, SQLITE_STATIC);
      rows = 0;
      while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        (void)sqlite3_column_text(statement, 1);
      }
    }
    sqlite3_finalize(statement);
    return rows;
  };
  const long hits = run();
  if (hits < 0) return 1;
  const long after = statusKiB("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  (void)run();
  const double again = seconds(std::chrono::steady_clock::now() - start);
  std::printf("%ld %.6f %ld %ld %ld 0 0\n", hits, again, before, after, statusKiB("VmHWM:"));
  // Not closed: the answer is in, and the process ends.
  std::fflush(stdout);
  _exit(0);
}

// This program in a fresh process, timed from before it is made to its end.
std::optional<Answer> fresh(const char* mode, const fs::path& folder, const std::string& query, std::size_t limit) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string folderText = folder.string(), limitText = std::to_string(limit);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(mode),
                             const_cast<char*>(folderText.c_str()), const_cast<char*>(query.c_str()),
                             const_cast<char*>(limitText.c_str()), nullptr};
  pid_t child = 0;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, std::size_t(n));
  close(out[0]);
  int status = 0;
  struct rusage usage {};
  if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  Answer answer;
  answer.wall = seconds(std::chrono::steady_clock::now() - start);
  answer.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (std::sscanf(printed.c_str(), "%ld %lf %ld %ld %ld %lf %lf", &answer.hits, &answer.again, &answer.before,
                  &answer.after, &answer.peak, &answer.historyWall, &answer.historyCpu) != 7)
    return std::nullopt;
  return answer;
}

Answer median(std::vector<Answer> answers) {
  const auto middle = [&](auto field) {
    std::vector<double> values;
    for (const Answer& a : answers) values.push_back(a.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  Answer m = answers.front();
  m.wall = middle(&Answer::wall);
  m.cpu = middle(&Answer::cpu);
  m.historyWall = middle(&Answer::historyWall);
  m.historyCpu = middle(&Answer::historyCpu);
  m.again = middle(&Answer::again);
  m.after = static_cast<long>(middle(&Answer::after));
  m.before = static_cast<long>(middle(&Answer::before));
  m.peak = static_cast<long>(middle(&Answer::peak));
  return m;
}

struct Query {
  const char* what;
  std::string ours;
  std::string fts;
};

const std::vector<Query> queries = {
    {"a word found nowhere", "zyxwvut", "zyxwvut"},
    {"one common word", "invoice", "invoice"},
    {"two words", "kubernetes crash", "kubernetes crash"},
    {"three words", "connection timed out", "connection timed out"},
    {"a two-letter prefix", "co", "co*"},
    {"an accented word", "Größe", "größe"},
};

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// Ours and FTS5's files for `corpus` in `folder`, and the seconds each took.
std::optional<std::pair<double, double>> writeFiles(const Corpus& corpus, const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto written = std::chrono::steady_clock::now();
  if (auto error = SearchIndexStore(folder / "SearchIndex.json").saveEntries(corpus.entries)) {
    std::fprintf(stderr, "Couldn't write the index: %s\n", error.message().c_str());
    return std::nullopt;
  }
  const double writeSeconds = seconds(std::chrono::steady_clock::now() - written);
  writeHistory(corpus, folder / "history.txt");
  const auto ftsWritten = std::chrono::steady_clock::now();
  writeFts(corpus, folder / "captures.db");
  return std::pair(writeSeconds, seconds(std::chrono::steady_clock::now() - ftsWritten));
}

// Everything for one size; whether every goal held.
bool benchmark(std::size_t count, int runs) {
  std::printf("\n== %zu captures of 4,000 characters ==\n", count);
  std::fflush(stdout);
  const Corpus corpus = makeCorpus(count);
  const fs::path folder = fs::temp_directory_path() / ("pictrove-search-bench-" + std::to_string(getpid()));
  const auto took = writeFiles(corpus, folder);
  if (!took) return false;
  const auto [writeSeconds, ftsSeconds] = *took;
  std::size_t textBytes = 0;
  for (const auto& [path, entry] : corpus.entries) textBytes += entry.text.size();
  const auto size = [&](const char* name) { return static_cast<double>(fs::file_size(folder / name)) / (1 << 20); };
  std::printf("Text %.1f MiB. Ours: SearchIndex.json %.1f MiB and its lookup %.1f MiB, written in %.1f s; "
              "FTS5's database %.1f MiB, written in %.1f s\n",
              static_cast<double>(textBytes) / (1 << 20), size("SearchIndex.json"), size("SearchIndex.lookup"),
              writeSeconds, size("captures.db"), ftsSeconds);

  // Ours answers as the index held in memory answers (there only up to
  // 10,000 captures: one that size takes a while to make).
  if (count <= 10000) {
    const CaptureSearchIndex held(corpus.entries);
    const StoredSearchIndex opened = SearchIndexStore(folder / "SearchIndex.json").open();
    bool same = opened.base() != nullptr;
    for (const Query& q : queries)
      same = same && opened.search(q.ours, corpus.history) == held.search(q.ours, corpus.history) &&
             opened.search(q.ours, corpus.history, topN) == held.search(q.ours, corpus.history, topN);
    std::printf("Every answer the same as the index held in memory gives: %s\n", same ? "yes" : "NO");
    if (!same) return false;
  }

  std::printf("\nFirst search of a fresh process, from before it is made to its end, ms wall (processor); ours "
              "less laying out the history the application holds from its start (\"history\"), which FTS5's "
              "process has no part of; the ratio of wall clock; the same search again in that process, ms\n");
  std::printf("%-21s %-7s %6s %6s %17s %17s %9s %17s %7s %8s\n", "query", "asked", "hits", "FTS5", "ours", "FTS5",
              "ours/FTS5", "ours + history", "again", "FTS5 again");
  bool met = true;
  long indexKiB = 0, ftsKiB = 0, peakKiB = 0, ftsPeakKiB = 0;
  for (const Query& q : queries) {
    for (std::size_t limit : {topN, std::size_t{0}}) {
      std::vector<Answer> ourAnswers, theirAnswers;
      for (int run = 0; run < runs; ++run) {
        const auto a = fresh("--ours", folder, q.ours, limit);
        const auto b = fresh("--fts", folder, q.fts, limit);
        if (!a || !b) {
          std::fprintf(stderr, "A search in a process of its own failed: %s\n", q.what);
          fs::remove_all(folder);
          return false;
        }
        ourAnswers.push_back(*a);
        theirAnswers.push_back(*b);
      }
      const Answer a = median(ourAnswers), b = median(theirAnswers);
      const double search = a.wall - a.historyWall, searchCpu = a.cpu - a.historyCpu;
      const double ratio = search / b.wall;
      const bool goal = ratio <= firstSearchGoal;
      if (count >= 50000) met = met && goal;
      indexKiB = std::max(indexKiB, a.after - a.before);
      ftsKiB = std::max(ftsKiB, b.after - b.before);
      peakKiB = std::max(peakKiB, a.peak);
      ftsPeakKiB = std::max(ftsPeakKiB, b.peak);
      std::printf("%-21s %-7s %6ld %6ld %7.1f (%7.1f) %7.1f (%7.1f) %5.2f%-4s %7.1f (%7.1f) %7.1f %8.1f\n", q.what,
                  limit ? "top 200" : "all", a.hits, b.hits, search * 1e3, searchCpu * 1e3, b.wall * 1e3, b.cpu * 1e3,
                  ratio, count >= 50000 ? (goal ? " met" : " NOT") : "", a.wall * 1e3, a.cpu * 1e3, a.again * 1e3,
                  b.again * 1e3);
      std::fflush(stdout);
    }
  }
  const bool memoryMet = mib(indexKiB) <= memoryGoalMiB;
  std::printf("Resident memory the index costs once opened and searched (the answer let go), at most over the "
              "queries: ours %.1f MiB, FTS5 %.1f MiB; the whole process at its peak: ours %.1f MiB (its history "
              "and answers included), FTS5 %.1f MiB%s\n",
              mib(indexKiB), mib(ftsKiB), mib(peakKiB), mib(ftsPeakKiB),
              count >= 50000 ? (memoryMet ? "; goal <= 30 MB: met" : "; goal <= 30 MB: NOT met") : "");
  if (count >= 50000) met = met && memoryMet;
  fs::remove_all(folder);
  if (count >= 50000) std::printf("Goals at %zu captures: %s\n", count, met ? "all met" : "NOT all met");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  if (argc == 5 && (std::string(argv[1]) == "--ours" || std::string(argv[1]) == "--fts")) {
    const std::size_t limit = static_cast<std::size_t>(std::atol(argv[4]));
    return std::string(argv[1]) == "--ours" ? ours(argv[2], argv[3], limit, started) : fts(argv[2], argv[3], limit);
  }
  if (argc == 4 && std::string(argv[1]) == "--write")
    return writeFiles(makeCorpus(static_cast<std::size_t>(std::atol(argv[3]))), argv[2]) ? 0 : 1;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atol(argv[i])));
  if (sizes.empty()) sizes = {1000, 10000, 50000};
  std::printf("Capture search beside SQLite FTS5 %s, median of %d fresh processes each\n", sqlite3_libversion(), runs);
  bool met = true;
  for (std::size_t size : sizes) met = benchmark(size, runs) && met;
  return met ? 0 : 1;
}
