// Times the imaging library on a synthetic 4K screen and, beside each task,
// the same work by a reference command-line tool on the same input, where
// Debian has one.
//
//   pictrove-imaging-bench [runs [export|text|redaction|stitching]]
//
// Each figure is the median of `runs` runs (default 3): wall-clock time and
// the processor time it took (all threads; for a reference tool, the child
// process). The ratio is the reference's wall-clock time over ours.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Imaging/ImageExporter.h"
#include "Core/Base/Parallel.h"
#include "Imaging/ScrollStitcher.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Imaging/TextReader.h"
#include "Imaging/TextRecognition.h"
#include "bench/SyntheticScreen.h"

namespace {

using namespace pictrove;

// Both figures are in seconds.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

// User plus system time as a running total, so one reading means little and callers subtract two.
// A tv_sec of 2 with a tv_usec of 500000 counts as 2.5. With RUSAGE_CHILDREN the total holds just
// those children that have ended and been waited for.
double processorSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// For RUSAGE_CHILDREN, `work` must wait for its child before it returns, or the child's processor
// time is missing from the difference.
Timing measured(const std::function<void()>& work, int who = RUSAGE_SELF) {
  auto start = std::chrono::steady_clock::now();
  double cpu = processorSeconds(who);
  work();
  // Braced initialisers are evaluated left to right, so the wall clock is stopped before the
  // processor time is read.
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), processorSeconds(who) - cpu};
}

// Sorts by wall time alone, so the processor time returned belongs to that same run and is no
// median of its own. An even count takes the upper middle: of 4 runs, index 2, the third fastest.
// `runs` must be at least 1, or the index falls outside an empty vector; main sees to that.
Timing median(int runs, const std::function<void()>& work, int who = RUSAGE_SELF) {
  std::vector<Timing> all;
  for (int i = 0; i < runs; ++i) all.push_back(measured(work, who));
  std::sort(all.begin(), all.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
  return all[all.size() / 2];
}

// Tries the fixed path first, then searches PATH. An empty result means the tool isn't installed,
// which callers turn into a "missing" row.
QString tool(const QString& name, const QString& preferred = {}) {
  if (!preferred.isEmpty() && QFileInfo(preferred).isExecutable()) return preferred;
  return QStandardPaths::findExecutable(name);
}

// Blocks until the program ends, which is what lets its processor time show up under
// RUSAGE_CHILDREN. On failure `output` keeps what it held before.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  // The limit is in milliseconds, so ten minutes. The wait also fails when the program couldn't be
  // started, so that case needs no check of its own.
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return false;
  if (output) *output = process.readAllStandardOutput();
  return true;
}

// A null `reference` prints our figures alone; a reference without a timing prints "missing". Byte
// counts below 0 are left out. Ours at 0.5 s against theirs at 2 s gives a ratio of 4.00x, so
// above 1 means ours is faster.
void row(const char* task, Timing ours, const char* reference = nullptr, std::optional<Timing> theirs = std::nullopt,
         qint64 ourBytes = -1, qint64 theirBytes = -1) {
  std::printf("%-30s ours %7.3f s (cpu %7.3f)", task, ours.wall, ours.cpu);
  if (reference && theirs)
    std::printf("   %-30s %7.3f s (cpu %7.3f)   ratio %5.2fx", reference, theirs->wall, theirs->cpu,
                theirs->wall / ours.wall);
  else if (reference)
    std::printf("   %-30s missing", reference);
  if (ourBytes >= 0) std::printf("   bytes %lld", static_cast<long long>(ourBytes));
  if (theirBytes >= 0) std::printf(" vs %lld", static_cast<long long>(theirBytes));
  std::printf("\n");
}

// Splits at white space alone, so punctuation stays attached: "file," doesn't count as "file". A
// word seen many times is kept once.
std::set<QString> wordsOf(const QString& text) {
  std::set<QString> words;
  for (const auto& w : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) words.insert(w);
  return words;
}

int proseWordsIn(const std::set<QString>& words) {
  int n = 0;
  for (const auto& w : bench::proseWords()) n += words.count(w) ? 1 : 0;
  return n;
}

// Relies on main having written screen.rgb and screen.png into `scratch` beforehand.
void exports(const QImage& screen, const QDir& scratch, int runs) {
  const QString raw = scratch.filePath("screen.rgb"), png = scratch.filePath("screen.png");
  const QString size = QString("%1x%2").arg(screen.width()).arg(screen.height());
  const QString convert = tool("convert", "/usr/bin/convert"), heifEnc = tool("heif-enc");
  struct Case {
    const char* task;
    ImageFormat format;
    double quality;
    const char* reference;
    QString program;
    QStringList arguments;
    QString output;
  };
  // Raw RGB has no header, so convert has to be told the size and depth on its command line.
  const Case cases[] = {
      {"PNG export", ImageFormat::png, 1, "convert (defaults, raw in)", convert,
       {"-size", size, "-depth", "8", "rgb:" + raw, scratch.filePath("ref.png")}, scratch.filePath("ref.png")},
      {"JPEG export (quality 0.85)", ImageFormat::jpeg, 0.85, "convert -quality 85 (raw in)", convert,
       {"-size", size, "-depth", "8", "rgb:" + raw, "-quality", "85", scratch.filePath("ref.jpg")},
       scratch.filePath("ref.jpg")},
      {"HEIC export (quality 0.85)", ImageFormat::heic, 0.85, "heif-enc -q 85 (PNG in)", heifEnc,
       {"-q", "85", png, "-o", scratch.filePath("ref.heic")}, scratch.filePath("ref.heic")},
  };
  for (const auto& c : cases) {
    QByteArray bytes;
    // If encode gives back anything but bytes, std::get throws and the benchmark stops, so a
    // failed export can't pass as a fast one.
    Timing ours = median(runs, [&] { bytes = std::get<QByteArray>(ImageExporter::encode(screen, c.format, c.quality, 2)); });
    std::optional<Timing> theirs;
    if (!c.program.isEmpty())
      theirs = median(runs, [&] {
        // Each run then writes a new file, and the size read below can't come from an earlier run.
        QFile::remove(c.output);
        runTool(c.program, c.arguments);
      }, RUSAGE_CHILDREN);
    row(c.task, ours, c.reference, theirs, bytes.size(), QFileInfo(c.output).size());
  }
}

void text(const QImage& screen, const QDir& scratch, int runs) {
  RecognizedPage page;
  // Must stay ahead of the median below: whatever the reader sets up once is paid for here and
  // kept out of the warm figure.
  Timing first = measured([&] { page = std::get<RecognizedPage>(TextReader::read(screen, false)); });
  Timing warm = median(runs, [&] { page = std::get<RecognizedPage>(TextReader::read(screen, false)); });
  const QString tesseract = tool("tesseract");
  QByteArray theirText, singleText;
  std::optional<Timing> theirs, single;
  if (!tesseract.isEmpty()) {
    // "stdout" in place of an output name makes tesseract print the text, which runTool collects.
    const QStringList arguments{scratch.filePath("screen.png"), "stdout"};
    theirs = median(runs, [&] { runTool(tesseract, arguments, &theirText); }, RUSAGE_CHILDREN);
    // Starts from the full system environment, so the OpenMP thread limit is the one difference
    // between the two tesseract timings.
    QProcessEnvironment oneThread = QProcessEnvironment::systemEnvironment();
    oneThread.insert("OMP_THREAD_LIMIT", "1");
    single = median(runs, [&] { runTool(tesseract, arguments, &singleText, oneThread); }, RUSAGE_CHILDREN);
  }
  row("text (first call)", first, "tesseract (PNG in)", theirs);
  row("text", warm, "tesseract (PNG in)", theirs);
  row("text", warm, "tesseract, OMP_THREAD_LIMIT=1", single);
  std::printf("%-30s ours %d of %d, tesseract %d\n", "prose words found", proseWordsIn(wordsOf(QString::fromStdString(page.text()))),
              static_cast<int>(bench::proseWords().size()), proseWordsIn(wordsOf(QString::fromUtf8(theirText))));
}

// The second timing is handed text recognised outside the clock, so the gap between the two rows
// is roughly the cost of reading.
void redaction(const QImage& screen, int runs) {
  std::optional<SensitiveRegionFinder::Redacted> redacted;
  Timing whole = median(runs, [&] {
    redacted = std::get<std::optional<SensitiveRegionFinder::Redacted>>(SensitiveRegionFinder::redacted(screen, 2, false));
  });
  auto recognized = std::get<RecognizedText>(TextRecognition::recognize(screen, false));
  Timing known = median(runs, [&] {
    redacted = std::get<std::optional<SensitiveRegionFinder::Redacted>>(
        SensitiveRegionFinder::redacted(recognized, screen, 2, false));
  });
  row("redaction (reads the text)", whole);
  row("redaction (text already read)", known);
  // Nothing to redact comes back as an empty optional and is printed as 0.
  std::printf("%-30s %d redactions\n", "", redacted ? redacted->regions : 0);
}

void stitching(const QImage& screen, int runs) {
  // A 1920-wide page of the screen's two halves one above the other; each
  // frame shows 1080 rows of it, 160 further down than the last, under a
  // fixed 56-row toolbar.
  QImage page(1920, 4320, QImage::Format_RGB32);
  {
    QPainter p(&page);
    p.drawImage(QPoint(0, 0), screen, QRect(0, 0, 1920, 2160));
    p.drawImage(QPoint(0, 2160), screen, QRect(1920, 0, 1920, 2160));
  }
  std::vector<QImage> frames;
  for (int i = 0; i < 20; ++i) {
    // The last frame, i = 19, starts at row 3040 and ends at 4120, inside the 4320-row page. More
    // frames or a larger step would need a taller page.
    QImage frame = page.copy(0, i * 160, 1920, 1080);
    // The temporary painter ends with this statement, before the frame is stored.
    QPainter(&frame).drawImage(QPoint(0, 0), page, QRect(0, 0, 1920, 56));
    frames.push_back(frame);
  }
  int height = 0;
  Timing ours = median(runs, [&] {
    // A stitcher gathers frames as it goes, so each run needs a new one. It starts from frame 0,
    // hence the loop from 1. The frames together span 1080 + 19 × 160 = 4120 rows, the figure to
    // compare the printed height with.
    auto stitcher = ScrollStitcher::make(frames[0], 16384, 32);
    for (std::size_t i = 1; i < frames.size(); ++i) stitcher->add(frames[i]);
    height = stitcher->image()->height();
  });
  row("stitching 20 frames 1920x1080", ours);
  std::printf("%-30s %d rows stitched\n", "", height);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QGuiApplication, which picks its platform plugin when constructed. A
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Line buffering shows each row as soon as it's finished, even through a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Text that isn't a number reads as 0 and becomes 1 run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // A name that matches none of the four parts runs none of them.
  const QString only = argc > 2 ? argv[2] : QString();
  QTemporaryDir scratchDir;
  if (!scratchDir.isValid()) {
    std::fprintf(stderr, "no scratch folder\n");
    return 1;
  }
  QDir scratch(scratchDir.path());
  const QImage screen = bench::syntheticScreen();
  {
    // The same pixels for the reference tools: raw RGB and a PNG.
    QImage rgb = screen.convertToFormat(QImage::Format_RGB888);
    // Closed at the end of this block, so all bytes are written out before a tool reads the file.
    QFile raw(scratch.filePath("screen.rgb"));
    raw.open(QIODevice::WriteOnly);
    // Written row by row because QImage pads rows to 4 bytes: a width of 1921 has 5763 bytes of
    // pixels in a 5764-byte row, and the padding would shift the raw image.
    for (int y = 0; y < rgb.height(); ++y) raw.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    screen.save(scratch.filePath("screen.png"));
  }
  std::printf("synthetic screen %dx%d, median of %d runs, %zu processors\n", screen.width(), screen.height(), runs,
              Parallel::threadCount());
  if (only.isEmpty() || only == "export") exports(screen, scratch, runs);
  if (only.isEmpty() || only == "text") text(screen, scratch, runs);
  if (only.isEmpty() || only == "redaction") redaction(screen, runs);
  if (only.isEmpty() || only == "stitching") stitching(screen, runs);
  return 0;
}
