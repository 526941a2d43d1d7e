#include "Imaging/TextRecognition.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <QPainter>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "Core/Base/HugePages.h"
#include "Core/Base/IdleShelf.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Parallel.h"
#include "Imaging/TextBlocks.h"

namespace pictrove::TextRecognition {

namespace {

// Short words the recogniser is less sure of than this are edges, icons and
// textures read as letters. Longer ones are kept whatever the confidence:
// keys and tokens, which no dictionary knows, are read with little of it.
constexpr float minimumWordConfidence = 40;
constexpr std::size_t longestNoise = 3;
// Tesseract guesses text sizes from the resolution; screens at scale 2 are
// close to this.
constexpr int sourceResolution = 144;
constexpr int tallPiece = 200;  // pixels
constexpr int bandPad = 6;      // pixels, as much as a piece's own margin

struct Engine {
  tesseract::TessBaseAPI api;
  std::string key;
};

// Engines kept between calls, freed after a while without use: an agent
// screenshot's redaction would otherwise leave some 20 MB per core behind
// for the rest of the session.
class EnginePool {
 public:
  static EnginePool& shared() {
    static EnginePool pool;
    return pool;
  }

  ~EnginePool() { awaitPrepared(); }

  std::unique_ptr<Engine> take(bool correctsLanguage) {
    std::string key = keyOf(correctsLanguage);
    if (auto kept = idle_.take([&](const std::unique_ptr<Engine>& e) { return e->key == key; }))
      return std::move(*kept);
    return load(correctsLanguage, key);
  }

  // Loads engines on threads of their own until `count` are kept or loading.
  void prepare(bool correctsLanguage, std::size_t count) {
    std::string key = keyOf(correctsLanguage);
    std::lock_guard lock(loadersMutex_);
    std::size_t have = idle_.count([&](const std::unique_ptr<Engine>& e) { return e->key == key; }) +
                       static_cast<std::size_t>(std::count(loaderKeys_.begin(), loaderKeys_.end(), key));
    for (; have < count; ++have) {
      try {
        loaders_.emplace_back([this, correctsLanguage, key] {
          try {
            if (auto engine = load(correctsLanguage, key)) give(std::move(engine));
          } catch (const std::exception&) {
            // Out of memory: the reading loads its own or fails.
          }
        });
      } catch (const std::exception&) {
        break;  // out of threads or memory: the readers load their own
      }
      loaderKeys_.push_back(key);
    }
  }

  // Every engine being loaded is kept once this returns.
  void awaitPrepared() {
    std::vector<std::thread> loading;
    {
      std::lock_guard lock(loadersMutex_);
      loading.swap(loaders_);
      loaderKeys_.clear();
    }
    for (auto& loader : loading) loader.join();
  }

  void clear() { idle_.releaseAll(); }

  void give(std::unique_ptr<Engine> engine) {
    engine->api.Clear();
    idle_.give(std::move(engine));
  }

  void setIdleLife(std::chrono::milliseconds life) { idle_.setQuiet(life); }

  std::size_t count() { return idle_.size(); }

 private:
  // Engines are kept apart by the text data they were loaded from.
  static std::string keyOf(bool correctsLanguage) {
    return std::string(correctsLanguage ? "1" : "0") + qgetenv("TESSDATA_PREFIX").toStdString();
  }

  static std::unique_ptr<Engine> load(bool correctsLanguage, const std::string& key) {
    auto engine = std::make_unique<Engine>();
    engine->key = key;
    std::vector<std::string> names{"debug_file"}, values{"/dev/null"};
    if (!correctsLanguage) {
      for (const char* name : {"load_system_dawg", "load_freq_dawg", "load_punc_dawg", "load_number_dawg",
                               "load_unambig_dawg", "load_bigram_dawg"}) {
        names.push_back(name);
        values.push_back("0");
      }
    }
    if (engine->api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
      return nullptr;
    return engine;
  }

  IdleShelf<std::unique_ptr<Engine>> idle_{std::chrono::minutes(1), [](std::vector<std::unique_ptr<Engine>>& engines) {
                                             engines.clear();
                                             // The engines' memory goes back to the system, not only to the heap.
                                             ::malloc_trim(0);
                                           }};
  std::mutex loadersMutex_;
  std::vector<std::thread> loaders_;
  std::vector<std::string> loaderKeys_;  // what each of them loads
};

// How many engines reading an image of `size` keeps busy at once: a piece is
// a line or a band of a few, so a capture of a line or two needs one and a
// screen every core.
std::size_t enginesFor(QSize size) {
  return std::min(Parallel::threadCount(), 1 + static_cast<std::size_t>(std::max(0, size.height()) / tallPiece));
}

struct Piece {
  std::vector<RecognizedText::Line> lines;
  bool failed = false;
  bool unavailable = false;
};

Rect normalised(int left, int top, int right, int bottom, QSize image) {
  double w = image.width(), h = image.height();
  return {left / w, 1 - bottom / h, (right - left) / w, (bottom - top) / h};
}

// Reads one piece of the image, `enlarge` times its size, with `pad` rows
// of white above and below it (a band cut out of a block has little of its
// own); boxes come back in whole-image terms.
void readPiece(const QImage& rgb, const QRect& piece, bool correctsLanguage, int enlarge, int pad, Piece& out) {
  // Pieces are read side by side, one engine per core. Tesseract's own
  // OpenMP teams inside each engine would only compete for the same cores,
  // and their busy-waiting makes a loaded machine crawl; with no active
  // levels, every parallel region this thread enters runs on it alone.
  // libgomp keeps this setting per thread since GCC 11 (Debian 12 has 12),
  // so each reader sets it, the calling thread included, which keeps it
  // afterwards. Our only other OpenMP user, libimagequant in the GIF writer,
  // runs on one thread too, so a runtime that kept it per process would
  // serialise nothing else.
  omp_set_max_active_levels(0);
  auto engine = EnginePool::shared().take(correctsLanguage);
  if (!engine) {
    out.unavailable = true;
    return;
  }
  tesseract::TessBaseAPI& api = engine->api;
  // A piece is mostly one line or a few; a tall one (a dense paragraph, a
  // photo, a chart) gets the recogniser's own layout analysis.
  api.SetPageSegMode(piece.height() > tallPiece ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
  QImage enlarged;
  if (enlarge > 1 || pad > 0) {
    QImage copy = rgb.copy(piece);
    if (pad > 0 && !copy.isNull()) {
      QImage padded(piece.width(), piece.height() + 2 * pad, QImage::Format_RGB888);
      if (!padded.isNull()) {
        padded.fill(Qt::white);
        for (int y = 0; y < copy.height(); ++y)
          std::memcpy(padded.scanLine(y + pad), copy.constScanLine(y), static_cast<std::size_t>(copy.width()) * 3);
      }
      copy = padded;
    }
    enlarged = enlarge > 1 ? copy.scaled(copy.size() * enlarge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888)
                           : copy;
    if (enlarged.isNull()) {
      out.failed = true;
      EnginePool::shared().give(std::move(engine));
      return;
    }
    api.SetImage(enlarged.constBits(), enlarged.width(), enlarged.height(), 3,
                 static_cast<int>(enlarged.bytesPerLine()));
  } else {
    const uchar* origin = rgb.constScanLine(piece.top()) + piece.left() * 3;
    api.SetImage(origin, piece.width(), piece.height(), 3, static_cast<int>(rgb.bytesPerLine()));
  }
  api.SetSourceResolution(sourceResolution);
  if (api.Recognize(nullptr) != 0) {
    out.failed = true;
    EnginePool::shared().give(std::move(engine));
    return;
  }
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  const QSize size = rgb.size();
  const int dx = piece.left(), dy = piece.top() - pad;
  // Back to the image's pixels, rounded outwards.
  auto toImage = [&](int& l, int& t, int& r, int& b) {
    l = dx + l / enlarge, t = dy + t / enlarge;
    r = dx + (r + enlarge - 1) / enlarge, b = dy + (b + enlarge - 1) / enlarge;
  };
  RecognizedText::Line line;
  int lineLeft = 0, lineTop = 0, lineRight = 0, lineBottom = 0;
  bool lineOpen = false;
  auto closeLine = [&] {
    if (lineOpen && !Unicode::trimmed(line.text).empty()) {
      line.box = normalised(lineLeft, lineTop, lineRight, lineBottom, size);
      out.lines.push_back(std::move(line));
    }
    line = {};
    lineOpen = false;
  };
  if (it) {
    do {
      if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) closeLine();
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!word || word[0] == 0) continue;
      if (it->Confidence(tesseract::RIL_WORD) < minimumWordConfidence &&
          Unicode::graphemeCount(word.get()) <= longestNoise)
        continue;
      int l, t, r, b;
      if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
      toImage(l, t, r, b);
      if (!lineOpen) {
        lineLeft = l, lineTop = t, lineRight = r, lineBottom = b;
        lineOpen = true;
      } else {
        line.text += ' ';
        line.characterBoxes.emplace_back();
        lineLeft = std::min(lineLeft, l), lineTop = std::min(lineTop, t);
        lineRight = std::max(lineRight, r), lineBottom = std::max(lineBottom, b);
      }
      // Every symbol of the word with its own box.
      std::size_t before = line.characterBoxes.size();
      std::unique_ptr<tesseract::ResultIterator> symbols(new tesseract::ResultIterator(*it));
      do {
        std::unique_ptr<char[]> symbol(symbols->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!symbol) continue;
        std::optional<Rect> box;
        int sl, st, sr, sb;
        if (symbols->BoundingBox(tesseract::RIL_SYMBOL, &sl, &st, &sr, &sb)) {
          toImage(sl, st, sr, sb);
          box = normalised(sl, st, sr, sb, size);
        }
        line.text += symbol.get();
        for (std::size_t n = Unicode::graphemeCount(symbol.get()); n > 0; --n) line.characterBoxes.push_back(box);
      } while (!symbols->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
               symbols->Next(tesseract::RIL_SYMBOL));
      // Symbols that combine into fewer characters than they were counted as.
      std::size_t characters = Unicode::graphemeCount(line.text);
      if (line.characterBoxes.size() != characters) {
        auto box = normalised(l, t, r, b, size);
        line.characterBoxes.resize(before);
        while (line.characterBoxes.size() < characters) line.characterBoxes.push_back(box);
      }
    } while (it->Next(tesseract::RIL_WORD));
  }
  closeLine();
  EnginePool::shared().give(std::move(engine));
}

std::variant<RecognizedText, RecognitionError> recognized(const QImage& image, bool correctsLanguage, int enlarge) {
  RecognizedText result;
  if (image.isNull() || image.width() < 1 || image.height() < 1) return result;
  // The engines load while the image is made ready and cut.
  EnginePool& pool = EnginePool::shared();
  pool.prepare(correctsLanguage, enginesFor(image.size()));
  struct Prepared {
    EnginePool& pool;
    ~Prepared() { pool.awaitPrepared(); }
  } prepared{pool};
  // Transparent areas read as white, as they show. Made in strips side by
  // side: for a screen, one pass takes as long as reading a few lines. An
  // image drawn at another scale than its pixels is made in one piece. An
  // image that is already the colour copy (a screenshot's PNG, decoded) only
  // needs its grey one.
  const bool isCopy = image.format() == QImage::Format_RGB888 && image.devicePixelRatio() == 1;
  QImage rgb = isCopy ? image : QImage(image.size(), QImage::Format_RGB888);
  QImage grey(image.size(), QImage::Format_Grayscale8);
  if (rgb.isNull() || grey.isNull()) return RecognitionError::textFailed;
  // Each page fault on a screen's copies is paid for on the way to reading.
  if (!isCopy) HugePages::preferWhole(rgb.bits(), static_cast<std::size_t>(rgb.sizeInBytes()));
  HugePages::preferWhole(grey.bits(), static_cast<std::size_t>(grey.sizeInBytes()));
  const int stripRows = image.devicePixelRatio() == 1 ? 128 : image.height();
  uchar* const rgbBits = isCopy ? nullptr : rgb.bits();
  uchar* const greyBits = grey.bits();
  Parallel::forEach(static_cast<std::size_t>((image.height() + stripRows - 1) / stripRows), [&](std::size_t i) {
    const int top = static_cast<int>(i) * stripRows, rows = std::min(stripRows, image.height() - top);
    QImage colour;
    if (isCopy) {
      colour = QImage(rgb.constScanLine(top), rgb.width(), rows, rgb.bytesPerLine(), QImage::Format_RGB888);
    } else {
      colour = QImage(rgbBits + top * rgb.bytesPerLine(), rgb.width(), rows, rgb.bytesPerLine(), QImage::Format_RGB888);
      colour.fill(Qt::white);
      QPainter painter(&colour);
      painter.drawImage(QPoint(0, 0), image, QRect(0, top, image.width(), rows));
    }
    // Qt's own grey (qGray, what its conversion gives), made in place: its
    // conversion went through a strip of its own, and a screen's took as
    // long as reading a line.
    for (int y = 0; y < rows; ++y) {
      const uchar* in = colour.constScanLine(y);
      uchar* out = greyBits + (top + y) * grey.bytesPerLine();
      for (int x = 0; x < grey.width(); ++x, in += 3) out[x] = static_cast<uchar>(qGray(in[0], in[1], in[2]));
    }
  });
  // A tall piece (a dense paragraph, a terminal) is read in bands of a line
  // or a few, so that it too is spread over every core.
  std::vector<QRect> pieces;
  std::vector<int> pads;
  for (const QRect& piece : TextBlocks::split(grey)) {
    std::vector<QRect> bands = piece.height() > tallPiece ? TextBlocks::bands(grey, piece) : std::vector<QRect>{piece};
    for (const QRect& band : bands) {
      pieces.push_back(band);
      pads.push_back(bands.size() > 1 ? bandPad : 0);
    }
  }

  // Largest first, so that no big piece starts last.
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return static_cast<long>(pieces[a].width()) * pieces[a].height() >
           static_cast<long>(pieces[b].width()) * pieces[b].height();
  });
  pool.awaitPrepared();
  std::vector<Piece> read(pieces.size());
  Parallel::forEach(order.size(), [&](std::size_t i) {
    std::size_t index = order[i];
    readPiece(rgb, pieces[index], correctsLanguage, enlarge, pads[index], read[index]);
  });
  for (auto& piece : read) {
    if (piece.unavailable) return RecognitionError::textUnavailable;
    if (piece.failed) return RecognitionError::textFailed;
    for (auto& line : piece.lines) result.lines.push_back(std::move(line));
  }
  return result;
}

}  // namespace

std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage, bool smallType) {
  try {
    return recognized(image, correctsLanguage, smallType ? 2 : 1);
  } catch (const std::exception&) {
    // Memory ran out in a reader; every thread has ended by now.
    return RecognitionError::textFailed;
  }
}

void prepare(bool correctsLanguage, QSize size) {
  if (!size.isEmpty()) EnginePool::shared().prepare(correctsLanguage, enginesFor(size));
}

void releaseIdleEngines() { EnginePool::shared().clear(); }

void releaseIdleEnginesAfter(std::chrono::milliseconds idle) { EnginePool::shared().setIdleLife(idle); }

std::size_t idleEngineCount() { return EnginePool::shared().count(); }

}  // namespace pictrove::TextRecognition
