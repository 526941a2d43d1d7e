// The History window until its first screenful of tiles shows pictures, with
// 100 and with 10,000 captures, the thumbnails' disk cache cold and warm;
// beside it ImageMagick's `convert -thumbnail` of the same screenful.
//
//   QT_QPA_PLATFORM=offscreen pictrove-history-bench [runs]
//
// Goal: cold at most 0.5× convert's time; 10,000 captures within 1.2× of 100.
#include <chrono>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QListView>
#include <QProcess>

#include "App/History/HistoryThumbnails.h"
#include "App/History/HistoryWindow.h"
#include "bench/SyntheticScreen.h"
#include "tests/App/AppTestSupport.h"

namespace {

using namespace pictrove;
namespace fs = std::filesystem;

double seconds(const std::function<void()>& work) {
  // The steady clock never steps back, so a change of the system time can't distort a measurement.
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Distinct screenshots, as a day of captures at 1440p would give.
std::vector<fs::path> makeScreens(const fs::path& folder, int count) {
  fs::create_directories(folder);
  QImage screen = bench::syntheticScreen().scaled(2560, 1440, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    // The offsets keep the crop inside the 2560 × 1440 picture: at most 399 + 2160 = 2559 across
    // and 299 + 1140 = 1439 down. 37 shares no factor with 400, so the x offset repeats only after
    // 400 shots and 60 shots all differ.
    QImage shot = screen.copy((i * 37) % 400, (i * 23) % 300, 2160, 1140);
    fs::path file = folder / ("Screen " + std::to_string(i) + ".png");
    shot.save(QString::fromStdString(file.string()), "PNG", 90);
    files.push_back(file);
  }
  return files;
}

// Times are in seconds. The warm pass runs last, so the visible files are those its window showed;
// main gives them to convert.
struct Run {
  double cold = 0, warm = 0;
  std::vector<fs::path> visible;
};

// The captures are links to the screens, each under a name of its own, the
// same for the cold and the warm window.
Run timeWindow(int entries, const std::vector<fs::path>& screens, const fs::path& cache, const fs::path& links) {
  Run result;
  // Links from an earlier call must go first, as creating a hard link under a name already taken
  // throws.
  fs::remove_all(links);
  fs::create_directories(links);
  std::vector<fs::path> files;
  for (int i = 0; i < entries; ++i) {
    files.push_back(links / ("Shot " + std::to_string(i) + ".png"));
    // With 60 screens, entry 60 links to screen 0 again, so 10,000 captures need no more disk
    // space for pictures than 60.
    fs::create_hard_link(screens[std::size_t(i) % screens.size()], files.back());
  }
  // Cold has to come first: it empties the cache, and the warm pass then reads what the cold one
  // left there. Each pass builds its own fixture, so nothing held in the cold one's model carries
  // over.
  for (bool warm : {false, true}) {
    ModelFixture f;
    f.paths.cacheFolder = cache;
    if (!warm) fs::remove_all(cache);
    CaptureHistory history;
    for (int i = 0; i < entries; ++i) {
      const fs::path& file = files[std::size_t(i)];
      HistoryEntry e;
      e.id = Uuid::random();
      e.path = file.string();
      e.copyPath = file.string();  // no copies to make
      // Dates fall as the index rises, from entries down to 1, so the history is listed newest
      // first.
      e.date = Date{double(entries - i)};
      e.pixelWidth = 2160;
      e.pixelHeight = 1140;
      history.entries.push_back(e);
    }
    f.model().setHistory(history);
    double took = seconds([&] {
      double shown = seconds([&] { f.model().showHistory(); });
      if (std::getenv("HISTORY_BENCH_DETAIL")) std::printf("  show %.3f\n", shown);
      HistoryWindow& window = *f.model().historyWindow();
      QListView* grid = window.grid();
      double laidOut = -1;
      auto begin = std::chrono::steady_clock::now();
      for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        bool done = true;
        // Collected afresh each round, since tiles can move while the view is still being laid
        // out.
        result.visible.clear();
        QRect view = grid->viewport()->rect();
        for (int row = 0; row < int(window.entries().size()); ++row) {
          QRect at = grid->visualRect(grid->model()->index(row, 0));
          // Rows run from top to bottom, so the first one starting below the view ends the scan;
          // with 10,000 captures the rest are not visited.
          if (at.top() > view.bottom()) break;
          if (!at.intersects(view)) continue;
          result.visible.push_back(window.entries()[std::size_t(row)].path);
          // After one missing picture the later tiles are no longer asked for theirs this round,
          // but their paths are still collected.
          done = done && window.thumbnails().image(window.entries()[std::size_t(row)].id);
        }
        if (std::getenv("HISTORY_BENCH_DETAIL") && !result.visible.empty() && laidOut < 0)
          laidOut = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // Before any tile is laid out, done is still true from its initial value; the check for an
        // empty list keeps that from counting as finished.
        if (done && !result.visible.empty()) break;
      }
      if (std::getenv("HISTORY_BENCH_DETAIL")) std::printf("  laid out after %.3f\n", laidOut);
    });
    (warm ? result.warm : result.cold) = took;
    if (std::getenv("HISTORY_BENCH_DETAIL")) std::printf("  total %.3f\n", took);
  }
  return result;
}

double convertTime(const std::vector<fs::path>& files, const fs::path& out) {
  fs::create_directories(out);
  QStringList arguments;
  for (const fs::path& file : files) arguments << QString::fromStdString(file.string());
  // The size is a box that keeps proportions: 2160 × 1140 becomes 480 × 253. One process converts
  // all files, numbering its outputs through %d, so its start-up is counted once.
  arguments << "-thumbnail" << "480x480" << QString::fromStdString((out / "thumb-%d.jpg").string());
  return seconds([&] {
    QProcess convert;
    convert.start("convert", arguments);
    convert.waitForFinished(-1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Zero, a negative number or text gives one run, so the median below always has a value to pick.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  TemporaryFolder scratch;
  std::printf("Making 60 screenshots of 2160 × 1140…\n");
  std::vector<fs::path> screens = makeScreens(scratch.path() / "screens", 60);
  std::printf("%8s %8s | %9s %9s | %10s %7s\n", "captures", "tiles", "cold s", "warm s", "convert s", "cold×");
  std::map<int, double> cold;
  for (int entries : {100, 10000}) {
    std::vector<double> colds, warms, converts;
    std::size_t tiles = 0;
    for (int i = 0; i < runs; ++i) {
      Run run = timeWindow(entries, screens, scratch.path() / "cache", scratch.path() / "links");
      colds.push_back(run.cold);
      warms.push_back(run.warm);
      tiles = run.visible.size();
      converts.push_back(convertTime(run.visible, scratch.path() / "convert"));
    }
    // Sorts its own copy. With an even count it takes the upper of the middle two: of four runs,
    // the third smallest.
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    cold[entries] = median(colds);
    std::printf("%8d %8zu | %9.3f %9.3f | %10.3f %7.2f\n", entries, tiles, cold[entries], median(warms),
                median(converts), cold[entries] / median(converts));
  }
  std::printf("10,000 ÷ 100 captures, cold: %.2f\n", cold[10000] / cold[100]);
  return 0;
}
