// A scrolling capture's steps against the real X server: the area grabbed
// through shared memory, the wheel turned with XTEST, the frame stitched, as
// the session does, on a page 20 areas tall shown by a child process; then
// the same frames stitched again from memory. Prints per-step medians and
// the share of a step, fixed waits left out, spent grabbing and scrolling.
//
//   pictrove-scroll-bench [width height]     (bench/scroll-capture.sh runs it under Xvfb)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>

#include "Core/Capture/ScrollNotches.h"
#include "Core/Capture/ScrollingCapture.h"
#include "Imaging/ScrollStitcher.h"
#include "Platform/X11/X11PointerInput.h"
#include "Platform/X11/X11ScreenBackend.h"

using namespace pictrove;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int pageAreas = 20;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The page: random pixels, so every row is its own, at the screen's top-left.
int showPage(int argc, char** argv, int width, int height) {
  QApplication app(argc, argv);
  QImage page(width, pageAreas * height, QImage::Format_RGB32);
  std::mt19937 random(5);
  for (int y = 0; y < page.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = random() | 0xFF000000u;
  }
  QScrollArea area;
  area.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  area.setFrameShape(QFrame::NoFrame);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* label = new QLabel;
  label->setPixmap(QPixmap::fromImage(page));
  label->setFixedSize(page.size());
  area.setWidget(label);
  area.setGeometry(0, 0, width, height);
  area.show();
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1280, height = 800;
  if (argc >= 4 && std::string(argv[1]) == "--page") return showPage(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc == 3) width = std::atoi(argv[1]), height = std::atoi(argv[2]);

  QProcess page;
  page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  page.start(QString::fromLocal8Bit(argv[0]), {"--page", QString::number(width), QString::number(height)});
  if (!page.waitForReadyRead(20000)) {
    std::fprintf(stderr, "the page never showed\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));

  auto screen = X11ScreenBackend::connect();
  auto pointer = X11PointerInput::connect();
  if (!screen || !pointer || !pointer->canPost()) {
    std::fprintf(stderr, "needs an X server with XTEST\n");
    return 1;
  }
  DisplayInfo display = screen->displays().front();
  Rect area(0, 0, width, height);
  pointer->warp({width / 2.0, height / 2.0});

  std::vector<double> grabs, scrolls, stitches, steps;
  std::vector<QImage> frames;
  auto grab = [&]() -> QImage {
    auto start = Clock::now();
    GrabResult result = screen->grabDisplayArea(display, area);
    grabs.push_back(ms(Clock::now() - start));
    if (!std::holds_alternative<GrabbedImage>(result)) return {};
    // Kept for the second run: a copy, so the shared segment is free again.
    QImage frame = std::get<GrabbedImage>(result).image.copy();
    frames.push_back(frame);
    return frame;
  };

  QImage first = grab();
  auto stitcher = ScrollStitcher::make(first, ScrollingCapture::maximumHeight,
                                       ScrollingCapture::ignoredRightColumns(1, first.width()));
  if (!stitcher) return 1;
  ScrollNotches notches;
  int unchanged = 0;
  auto settle = std::chrono::milliseconds(int(ScrollingCapture::autoScrollSettle * 1000));
  while (unchanged < ScrollingCapture::unchangedFramesAtTheEnd) {
    auto start = Clock::now();
    int n = notches.next(ScrollingCapture::autoScrollStep(height), height);
    pointer->scrollDown(n);
    notches.turned(n);
    double scrolled = ms(Clock::now() - start);
    scrolls.push_back(scrolled);
    std::this_thread::sleep_for(settle);  // the fixed wait, left out
    QImage frame = grab();
    auto stitchStart = Clock::now();
    ScrollStep step = stitcher->add(frame);
    double stitched = ms(Clock::now() - stitchStart);
    stitches.push_back(stitched);
    steps.push_back(scrolled + grabs.back() + stitched);
    if (step.kind == ScrollStep::Kind::appended) notches.appended(step.rows), unchanged = 0;
    else if (step.kind == ScrollStep::Kind::unchanged) ++unchanged;
    else if (step.kind == ScrollStep::Kind::reachedMaximum) break;
  }
  int height1 = stitcher->height();

  // The same frames, stitched from memory.
  std::vector<double> alone;
  auto again = ScrollStitcher::make(frames.front(), ScrollingCapture::maximumHeight,
                                    ScrollingCapture::ignoredRightColumns(1, width));
  for (std::size_t i = 1; i < frames.size(); ++i) {
    auto start = Clock::now();
    again->add(frames[i]);
    alone.push_back(ms(Clock::now() - start));
  }
  page.terminate();
  page.waitForFinished(3000);

  double grabM = median(grabs), scrollM = median(scrolls), stitchM = median(stitches), stepM = median(steps);
  std::printf("area %d×%d, page %d rows, %zu frames, stitched %d rows (from memory %d)\n", width, height,
              pageAreas * height, frames.size(), height1, again->height());
  std::printf("median grab %.2f ms, scroll %.2f ms, stitch %.2f ms, step %.2f ms (%.0f ms settle left out)\n", grabM,
              scrollM, stitchM, stepM, ScrollingCapture::autoScrollSettle * 1000);
  std::printf("median stitch from memory %.2f ms\n", median(alone));
  std::printf("grabbing and scrolling: %.0f %% of a step (goal: under 50 %%)\n",
              stepM > 0 ? 100 * (grabM + scrollM) / stepM : 0.0);
  return 0;
}
