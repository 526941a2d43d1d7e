// Times the imaging library on a synthetic 4K screen and, beside each task,
// the same work by a reference command-line tool on the same input.
//
//   pictrove-imaging-bench [runs [export|text|redaction|stitching]]
//
// Each figure is the median of `runs` runs (default 3). Reference tools that
// are not installed are reported as missing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "Imaging/ImageExporter.h"
#include "Imaging/TextReader.h"
#include "bench/SyntheticScreen.h"

namespace {

using namespace pictrove;

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(seconds(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

QString tool(const QString& name, const QString& preferred = {}) {
  if (!preferred.isEmpty() && QFileInfo(preferred).isExecutable()) return preferred;
  return QStandardPaths::findExecutable(name);
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return false;
  if (output) *output = process.readAllStandardOutput();
  return true;
}

void row(const char* task, double ours, const char* reference, double theirs, qint64 ourBytes = -1,
         qint64 theirBytes = -1) {
  std::printf("%-26s ours %8.3f s", task, ours);
  if (theirs > 0)
    std::printf("   %-22s %8.3f s   ratio %5.2fx", reference, theirs, theirs / ours);
  else if (reference)
    std::printf("   %-22s %10s", reference, "missing");
  if (ourBytes >= 0) std::printf("   size %9lld", static_cast<long long>(ourBytes));
  if (theirBytes >= 0) std::printf(" vs %9lld", static_cast<long long>(theirBytes));
  std::printf("\n");
}

std::set<QString> wordsOf(const QString& text) {
  std::set<QString> words;
  for (const auto& w : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) words.insert(w);
  return words;
}

int found(const std::set<QString>& words) {
  int n = 0;
  for (const auto& w : bench::proseWords()) n += words.count(w) ? 1 : 0;
  return n;
}

void exports(const QImage& screen, const QDir& scratch, int runs) {
  QString raw = scratch.filePath("screen.rgb"), png = scratch.filePath("screen.png");
  QImage rgb = screen.convertToFormat(QImage::Format_RGB888);
  QFile rawFile(raw);
  rawFile.open(QIODevice::WriteOnly);
  for (int y = 0; y < rgb.height(); ++y)
    rawFile.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
  rawFile.close();
  screen.save(png);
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
  const Case cases[] = {
      {"PNG export", ImageFormat::png, 1, "convert (defaults)", convert,
       {"-size", size, "-depth", "8", "rgb:" + raw, scratch.filePath("ref.png")}, scratch.filePath("ref.png")},
      {"JPEG export (q 0.85)", ImageFormat::jpeg, 0.85, "convert -quality 85", convert,
       {"-size", size, "-depth", "8", "rgb:" + raw, "-quality", "85", scratch.filePath("ref.jpg")},
       scratch.filePath("ref.jpg")},
      {"HEIC export (q 0.85)", ImageFormat::heic, 0.85, "heif-enc -q 85 (png in)", heifEnc,
       {"-q", "85", png, "-o", scratch.filePath("ref.heic")}, scratch.filePath("ref.heic")},
  };
  for (const auto& c : cases) {
    QByteArray bytes;
    double ours = median(runs, [&] { bytes = std::get<QByteArray>(ImageExporter::encode(screen, c.format, c.quality, 2)); });
    double theirs = -1;
    if (!c.program.isEmpty())
      theirs = median(runs, [&] {
        QFile::remove(c.output);
        if (!runTool(c.program, c.arguments)) theirs = -1;
      });
    row(c.task, ours, c.reference, c.program.isEmpty() ? -1 : theirs, bytes.size(), QFileInfo(c.output).size());
  }
}

void text(const QImage& screen, const QDir& scratch, int runs) {
  RecognizedPage page;
  double cold = seconds([&] { page = std::get<RecognizedPage>(TextReader::read(screen, false)); });
  double warm = median(runs, [&] { page = std::get<RecognizedPage>(TextReader::read(screen, false)); });
  const QString tesseract = tool("tesseract");
  QByteArray theirText;
  double theirs = -1;
  if (!tesseract.isEmpty())
    theirs = median(runs, [&] { runTool(tesseract, {scratch.filePath("screen.png"), "stdout"}, &theirText); });
  row("text recognition (first)", cold, "tesseract (png in)", theirs);
  row("text recognition", warm, "tesseract (png in)", theirs);
  auto ours = wordsOf(QString::fromStdString(page.text())), reference = wordsOf(QString::fromUtf8(theirText));
  std::printf("%-26s ours %d of %d prose words, tesseract %d\n", "words found", found(ours),
              static_cast<int>(bench::proseWords().size()), found(reference));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QTemporaryDir scratchDir;
  if (!scratchDir.isValid()) {
    std::fprintf(stderr, "no scratch folder\n");
    return 1;
  }
  QDir scratch(scratchDir.path());
  QImage screen = bench::syntheticScreen();
  std::printf("synthetic screen %dx%d, %d runs each, %d hardware threads\n", screen.width(), screen.height(), runs,
              QThread::idealThreadCount());
  const QString only = argc > 2 ? argv[2] : QString();
  if (only.isEmpty() || only == "export") exports(screen, scratch, runs);
  if (only.isEmpty() || only == "text") text(screen, scratch, runs);
  return 0;
}
