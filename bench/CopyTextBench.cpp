// Copy Text's reading of one capture, as the application does it: the file
// loaded and read with language correction.
//   make FILE [TEXT]        a 3840x2160 synthetic screen; with TEXT, a desktop
//                           of windows over a photo, every line drawn in TEXT
//   make-terminal FILE S    a terminal's screen of dense monospaced lines at
//                           scale S (1: 1920x1080, 2: 3840x2160), and the text
//                           drawn in FILE.txt
//   make-document FILE S    a document of dense prose at scale S, likewise
//   read FILE               its text on standard output
//   score DRAWN READ        how many of the words of DRAWN (case ignored,
//                           each as often as drawn) READ holds, how many
//                           DRAWN has, and how many READ holds that were
//                           never drawn (each as often as read beyond the
//                           times drawn): "right drawn added"
// With the text worker (pictrove-copytext-worker-bench) the reading is the
// application's own: a worker process started for it.
#include <cstdio>
#include <cstring>
#include <map>
#include <variant>

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>

#include "Imaging/ImageExporter.h"
#include "Imaging/TextReader.h"
#include "bench/SyntheticScreen.h"

#ifdef PICTROVE_BENCH_TEXT_WORKER
#include "MediaModule/MediaModule.h"
#endif

namespace {

using namespace pictrove;

const char* const terminalLines[] = {
    "drwxr-xr-x  2 jo staff   4096 Mar 14 09:12 configs for the release build",
    "Compiling src/scheduler/queue.cpp with warnings enabled before linking",
    "error: expected unqualified-id before numeric constant in handle_request",
    "warning: unused variable 'retries' in function connect_to_server [-Wunused]",
    "commit 4f2a9c1 Fix the race between the cache flush and the upload worker",
    "Author: Jane Doe <jane.doe@example.com>  Date: Tue Mar 14 09:41:07 2024",
    "GET /api/v2/orders?page=3&limit=50 HTTP/1.1 200 OK in 184 ms from 10.0.4.17",
    "test_invoice_totals ... ok   test_refund_partial ... FAILED (expected 42, got 41)",
    "Deploying service payments to cluster eu-west-1, namespace production",
    "The quick brown fox jumps over the lazy dog while the server restarts",
    "kubectl rollout status deployment/payments --timeout=120s succeeded",
    "npm WARN deprecated request@2.88.2: request has been deprecated, see issue 3142",
};

const char* const documentSentences[] = {
    "The committee agreed to postpone the vote until every member had read the report.",
    "Shipping costs rose sharply in the second quarter, so margins narrowed across the region.",
    "Our engineers replaced the old scheduler with a simpler queue that handles bursts better.",
    "Please send the signed contract back by Thursday so that we can start the work on time.",
    "The museum opens at nine on weekdays and stays open late on the first Friday of each month.",
    "Customers who ordered before noon received their parcels the following morning.",
    "A short survey showed that most readers preferred the printed edition to the website.",
};

// Lines of `font` every `spacing` pixels down a white page, as a person
// reads them: the page and the text drawn, one line of it per line.
int drawPage(const char* file, int scale, const QString& family, int pixels, int spacing, bool prose) {
  QImage page(1920 * scale, 1080 * scale, QImage::Format_RGB32);
  page.fill(prose ? QColor(252, 252, 250) : QColor(250, 250, 250));
  QPainter p(&page);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font(family);
  font.setPixelSize(pixels * scale);
  p.setFont(font);
  p.setPen(QColor(30, 30, 30));
  QString drawn;
  const int count = prose ? int(std::size(documentSentences)) : int(std::size(terminalLines));
  int i = 0;
  for (int y = (spacing + 10) * scale; y < (1080 - 16) * scale; y += spacing * scale, ++i) {
    QString line = prose ? QString("%1 %2").arg(documentSentences[i % count], documentSentences[(i + 3) % count])
                         : QString(terminalLines[i % count]);
    p.drawText(QPointF((prose ? 80 : 16) * scale, y), line);
    drawn += line + '\n';
  }
  p.end();
  QFile text(QString(file) + ".txt");
  if (!text.open(QIODevice::WriteOnly) || text.write(drawn.toUtf8()) < 0) return 1;
  return ImageExporter::write(page, file, ImageFormat::png, 1, 1) ? 1 : 0;
}

std::map<QString, int> wordsOf(const char* file) {
  QFile in(file);
  std::map<QString, int> words;
  if (!in.open(QIODevice::ReadOnly)) return words;
  static const QRegularExpression separators("[^[:alnum:]]+");
  for (const QString& w : QString::fromUtf8(in.readAll()).toLower().split(separators, Qt::SkipEmptyParts)) ++words[w];
  return words;
}

int score(const char* drawnFile, const char* readFile) {
  auto drawn = wordsOf(drawnFile), read = wordsOf(readFile);
  int total = 0, right = 0, added = 0;
  for (const auto& [word, count] : drawn) {
    total += count;
    auto found = read.find(word);
    right += found == read.end() ? 0 : std::min(count, found->second);
  }
  for (const auto& [word, count] : read) {
    auto found = drawn.find(word);
    added += std::max(0, count - (found == drawn.end() ? 0 : found->second));
  }
  std::printf("%d %d %d\n", right, total, added);
  return total > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const auto is = [&](const char* mode, int arguments) { return argc == arguments + 2 && std::strcmp(argv[1], mode) == 0; };
  if (is("make", 1)) return ImageExporter::write(bench::syntheticScreen(), argv[2], ImageFormat::png, 1, 1) ? 1 : 0;
  if (is("make", 2)) {
    QStringList drawn;
    QImage screen = bench::syntheticDesktop(3840, 2160, &drawn);
    QFile text(QString::fromLocal8Bit(argv[3]));
    if (!text.open(QIODevice::WriteOnly) || text.write((drawn.join('\n') + '\n').toUtf8()) < 0) return 1;
    return ImageExporter::write(screen, argv[2], ImageFormat::png, 1, 1) ? 1 : 0;
  }
  if (is("make-terminal", 2)) return drawPage(argv[2], std::atoi(argv[3]) == 2 ? 2 : 1, "DejaVu Sans Mono", 14, 16, false);
  if (is("make-document", 2)) return drawPage(argv[2], std::atoi(argv[3]) == 2 ? 2 : 1, "DejaVu Sans", 15, 21, true);
  if (is("score", 2)) return score(argv[2], argv[3]);
  if (!is("read", 1)) {
    std::fprintf(stderr, "usage: %s make FILE [TEXT], read FILE, make-terminal|make-document FILE SCALE, score DRAWN READ\n",
                 argv[0]);
    return 2;
  }
#ifdef PICTROVE_BENCH_TEXT_WORKER
  // The worker of the bundle this build made.
  MediaModule::useModulesIn(PICTROVE_BENCH_TEXT_WORKER);
#endif
  auto page = TextReader::readFile(argv[2], true);
  if (!page || !std::holds_alternative<RecognizedPage>(*page)) return 1;
  std::printf("%s\n", std::get<RecognizedPage>(*page).text().c_str());
  return 0;
}
