#include "Imaging/TextRecognition.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <QPainter>
#include <QTransform>
#include <leptonica/allheaders.h>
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
// A piece whose words the engine is on average less sure of than this is
// looked at again for text standing at an angle, of at least `leastSkew`
// and at most `greatestSkew` degrees, found with at least this confidence
// (leptonica's own bar for a valid angle is 3).
constexpr double poorConfidence = 70;
constexpr float leastSkew = 1.5f, greatestSkew = 15.0f;
constexpr float leastSkewConfidence = 3.0f;
constexpr int edgeRoom = 8;  // pixels inside the area read turned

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
  // How sure the recogniser was of what it kept: the words, and their
  // confidences summed.
  std::size_t words = 0;
  double confidence = 0;

  double meanConfidence() const { return words == 0 ? 0 : confidence / static_cast<double>(words); }
};

Rect normalised(const QRectF& r, QSize image) {
  // Outwards to whole pixels, then in the image's terms.
  const double left = std::floor(r.left()), top = std::floor(r.top());
  const double right = std::ceil(r.right()), bottom = std::ceil(r.bottom());
  const double w = image.width(), h = image.height();
  return {left / w, 1 - bottom / h, (right - left) / w, (bottom - top) / h};
}

// What one engine reads: a piece of the image made ready (enlarged, padded
// with white, or turned upright), and how its pixels lie on the image's.
struct View {
  QImage pixels;  // RGB888
  QTransform toImage;
  double angle = 0;  // degrees the text stands turned by in the image
};

// The piece `enlarge` times its size, with `pad` rows of white above and
// below it (a band cut out of a block has little of its own).
std::optional<View> uprightView(const QImage& rgb, const QRect& piece, int enlarge, int pad) {
  View view;
  if (enlarge <= 1 && pad <= 0) {
    // The image's own pixels, shared.
    view.pixels = QImage(rgb.constScanLine(piece.top()) + piece.left() * 3, piece.width(), piece.height(),
                         rgb.bytesPerLine(), QImage::Format_RGB888);
    view.toImage = QTransform::fromTranslate(piece.left(), piece.top());
    return view;
  }
  QImage copy = rgb.copy(piece);
  if (pad > 0 && !copy.isNull()) {
    QImage padded(piece.width(), piece.height() + 2 * pad, QImage::Format_RGB888);
    if (padded.isNull()) return std::nullopt;
    padded.fill(Qt::white);
    for (int y = 0; y < copy.height(); ++y)
      std::memcpy(padded.scanLine(y + pad), copy.constScanLine(y), static_cast<std::size_t>(copy.width()) * 3);
    copy = padded;
  }
  view.pixels = enlarge > 1 ? copy.scaled(copy.size() * enlarge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB888)
                            : copy;
  if (view.pixels.isNull()) return std::nullopt;
  view.toImage = QTransform::fromScale(1.0 / enlarge, 1.0 / enlarge) * QTransform::fromTranslate(piece.left(), piece.top() - pad);
  return view;
}

// The piece turned by `angle` degrees about its middle (text that stood
// turned by -`angle` comes out level), on white, `enlarge` times its size.
std::optional<View> turnedView(const QImage& rgb, const QRect& piece, double angle, int enlarge) {
  const QTransform turn = QTransform().rotate(angle);
  const QRectF bounds = turn.mapRect(QRectF(QPointF(0, 0), QSizeF(piece.size())));
  const QSize size = (bounds.size() * enlarge).toSize() + QSize(2, 2);
  View view;
  view.pixels = QImage(size, QImage::Format_RGB888);
  if (view.pixels.isNull()) return std::nullopt;
  view.pixels.fill(Qt::white);
  // Piece pixels to view pixels: into the turned bounds, then enlarged.
  const QTransform toView = QTransform::fromTranslate(-piece.left(), -piece.top()) * turn *
                            QTransform::fromTranslate(-bounds.left(), -bounds.top()) *
                            QTransform::fromScale(enlarge, enlarge);
  {
    QPainter painter(&view.pixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toView);
    painter.drawImage(piece.topLeft(), rgb, piece);
  }
  view.toImage = toView.inverted();
  view.angle = -angle;
  return view;
}

std::variant<RecognizedText, RecognitionError> recognized(const QImage& image, bool correctsLanguage, int enlarge,
                                                          bool lookForTurned);

// Reads one view; boxes come back in whole-image terms. A line read turned
// gets, for each character, the box of its columns over the line's height
// turned back, so that what covers it covers the character whole.
void readPiece(const View& view, QSize size, bool correctsLanguage, bool tall, Piece& out) {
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
  api.SetPageSegMode(tall ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
  api.SetImage(view.pixels.constBits(), view.pixels.width(), view.pixels.height(), 3,
               static_cast<int>(view.pixels.bytesPerLine()));
  api.SetSourceResolution(sourceResolution);
  if (api.Recognize(nullptr) != 0) {
    out.failed = true;
    EnginePool::shared().give(std::move(engine));
    return;
  }
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  const bool turned = view.angle != 0;
  auto toImage = [&](const QRectF& r) { return normalised(view.toImage.mapRect(r), size); };
  // A line's boxes in the view's pixels until it closes.
  RecognizedText::Line line;
  std::vector<std::optional<QRectF>> boxes;
  QRectF lineBox;
  bool lineOpen = false;
  auto closeLine = [&] {
    if (lineOpen && !Unicode::trimmed(line.text).empty()) {
      line.box = toImage(lineBox);
      line.angle = view.angle;
      for (const auto& box : boxes) {
        if (!box) {
          line.characterBoxes.emplace_back();
          continue;
        }
        line.characterBoxes.push_back(
            toImage(turned ? QRectF(box->left(), lineBox.top(), box->width(), lineBox.height()) : *box));
      }
      out.lines.push_back(std::move(line));
    }
    line = {};
    boxes.clear();
    lineOpen = false;
  };
  if (it) {
    do {
      if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) closeLine();
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!word || word[0] == 0) continue;
      const float confidence = it->Confidence(tesseract::RIL_WORD);
      if (confidence < minimumWordConfidence && Unicode::graphemeCount(word.get()) <= longestNoise) continue;
      int l, t, r, b;
      if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
      const QRectF wordBox(l, t, r - l, b - t);
      ++out.words;
      out.confidence += confidence;
      if (!lineOpen) {
        lineBox = wordBox;
        lineOpen = true;
      } else {
        line.text += ' ';
        boxes.emplace_back();
        lineBox = lineBox.united(wordBox);
      }
      // Every symbol of the word with its own box.
      std::size_t before = boxes.size();
      std::unique_ptr<tesseract::ResultIterator> symbols(new tesseract::ResultIterator(*it));
      do {
        std::unique_ptr<char[]> symbol(symbols->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!symbol) continue;
        std::optional<QRectF> box;
        int sl, st, sr, sb;
        if (symbols->BoundingBox(tesseract::RIL_SYMBOL, &sl, &st, &sr, &sb)) box = QRectF(sl, st, sr - sl, sb - st);
        line.text += symbol.get();
        for (std::size_t n = Unicode::graphemeCount(symbol.get()); n > 0; --n) boxes.push_back(box);
      } while (!symbols->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
               symbols->Next(tesseract::RIL_SYMBOL));
      // Symbols that combine into fewer characters than they were counted as.
      std::size_t characters = Unicode::graphemeCount(line.text);
      if (boxes.size() != characters) {
        boxes.resize(before);
        while (boxes.size() < characters) boxes.push_back(wordBox);
      }
    } while (it->Next(tesseract::RIL_WORD));
  }
  closeLine();
  EnginePool::shared().give(std::move(engine));
}

// Whether a piece may hold text standing at an angle: the engine was unsure
// of what it read there, or the piece is tall and couldn't be cut into
// bands of lines (text at an angle leaves no row free of ink), which the
// engine reads as layout, often as a few words.
bool mayBeTurned(const Piece& piece, const QRect& area) {
  return piece.words == 0 || piece.meanConfidence() < poorConfidence || area.height() > tallPiece;
}

// Pieces that may hold text at an angle, joined where they touch.
struct Group {
  QRect area;
  std::vector<std::size_t> members;
};

std::vector<Group> poorGroups(const std::vector<QRect>& pieces, const std::vector<Piece>& read) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (read[i].failed || read[i].unavailable || !mayBeTurned(read[i], pieces[i])) continue;
    Group joined{pieces[i], {i}};
    // Into every group it touches, and those into one.
    for (auto it = groups.begin(); it != groups.end();) {
      if (it->area.adjusted(-2, -2, 2, 2).intersects(joined.area)) {
        joined.area = joined.area.united(it->area);
        joined.members.insert(joined.members.end(), it->members.begin(), it->members.end());
        it = groups.erase(it);
      } else {
        ++it;
      }
    }
    groups.push_back(std::move(joined));
  }
  for (Group& g : groups) std::sort(g.members.begin(), g.members.end());
  return groups;
}

// The lines of the image turned level, on the image: each character's box
// its columns over its line's height, turned back.
std::vector<RecognizedText::Line> turnedBack(const RecognizedText& level, const View& view, QSize size) {
  const QSizeF turned = QSizeF(view.pixels.size());
  auto pixels = [&](const Rect& r) {
    return QRectF(r.minX() * turned.width(), (1 - r.maxY()) * turned.height(), r.width() * turned.width(),
                  r.height() * turned.height());
  };
  auto back = [&](const QRectF& r) { return normalised(view.toImage.mapRect(r), size); };
  std::vector<RecognizedText::Line> out;
  for (const auto& line : level.lines) {
    RecognizedText::Line onImage;
    onImage.text = line.text;
    const QRectF box = pixels(line.box);
    onImage.box = back(box);
    onImage.angle = view.angle;
    for (const auto& character : line.characterBoxes) {
      if (!character) {
        onImage.characterBoxes.emplace_back();
        continue;
      }
      const QRectF c = pixels(*character);
      onImage.characterBoxes.push_back(back(QRectF(c.left(), box.top(), c.width(), box.height())));
    }
    out.push_back(std::move(onImage));
  }
  return out;
}

// Whether most (or, with `every`, all) of the characters of `line` stand inside `boxes`.
bool mostlyWithin(const RecognizedText::Line& line, const std::vector<Rect>& boxes, bool every = false) {
  std::size_t inside = 0, all = 0;
  for (const auto& box : line.characterBoxes) {
    if (!box) continue;
    ++all;
    const Point middle = box->center();
    inside += std::any_of(boxes.begin(), boxes.end(), [&](const Rect& b) { return b.contains(middle); });
  }
  return all > 0 && (every ? inside == all : inside * 2 > all);
}

// The angle text in a piece stands at, in degrees (positive turned
// clockwise on the screen), when its lines tell one clearly: leptonica's
// search for the angle whose rows of dark pixels differ most, on the piece
// made black and white about its mean grey.
std::optional<double> skewOf(const QImage& grey, const QRect& piece) {
  if (piece.width() < 48 || piece.height() < 24) return std::nullopt;
  // A large area is looked at in every second or fourth pixel: the angle of
  // many lines shows as well in fewer.
  const long long area = static_cast<long long>(piece.width()) * piece.height();
  const int step = area > 1'000'000 ? 4 : area > 100'000 ? 2 : 1;
  const int width = piece.width() / step, height = piece.height() / step;
  auto at = [&](int x, int y) { return grey.constScanLine(piece.top() + y * step)[piece.left() + x * step]; };
  long long sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sum += at(x, y);
  const int mean = static_cast<int>(sum / (static_cast<long long>(width) * height));
  // The ink is whatever is fewer: dark type on light, or light on dark.
  long long darker = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) darker += at(x, y) < mean - 24;
  const bool darkInk = darker * 2 < static_cast<long long>(width) * height;
  PIX* pix = pixCreate(width, height, 1);
  if (pix == nullptr) return std::nullopt;
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < height; ++y) {
    l_uint32* line = data + y * wpl;
    for (int x = 0; x < width; ++x) {
      const int value = at(x, y);
      if (darkInk ? value < mean - 24 : value > mean + 24) SET_DATA_BIT(line, x);
    }
  }
  l_float32 angle = 0, confidence = 0;
  const bool found = pixFindSkewSweepAndSearch(pix, &angle, &confidence, 1, 1, greatestSkew, 1, 0.01f) == 0;
  pixDestroy(&pix);
  if (!found || confidence < leastSkewConfidence || std::abs(angle) < leastSkew) return std::nullopt;
  return angle;
}

std::variant<RecognizedText, RecognitionError> recognized(const QImage& image, bool correctsLanguage, int enlarge,
                                                          bool lookForTurned) {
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
    const QRect& piece = pieces[index];
    auto view = uprightView(rgb, piece, enlarge, pads[index]);
    if (!view) {
      read[index].failed = true;
      return;
    }
    readPiece(*view, image.size(), correctsLanguage, piece.height() > tallPiece, read[index]);
  });
  for (auto& piece : read) {
    if (piece.unavailable) return RecognitionError::textUnavailable;
    if (piece.failed) return RecognitionError::textFailed;
  }
  // Text at an angle (a label in a photo, a page held up to a camera) reads
  // as little or nothing, and the lines rising across its rows are cut
  // into pieces, some left out with the frame they touch: where pieces that
  // may hold such text show it at an angle, the whole image is read again
  // turned level, and its lines take the place of what those pieces read.
  // The angle of the largest such place; around all the places at that
  // angle (with room for a line's end its frame took in) is read turned.
  std::optional<double> skew;
  QRect around;
  if (lookForTurned) {
    std::vector<std::pair<QRect, double>> turnedAreas;
    double largest = 0;
    for (const Group& group : poorGroups(pieces, read))
      if (auto angle = skewOf(grey, group.area)) {
        turnedAreas.push_back({group.area, *angle});
        if (const double area = double(group.area.width()) * group.area.height(); area > largest) {
          skew = angle;
          largest = area;
        }
      }
    for (const auto& [area, angle] : turnedAreas)
      if (std::abs(angle - *skew) < 1) around = around.united(area);
    const int dx = std::max(64, around.width() / 4), dy = std::max(64, around.height() / 4);
    around = around.adjusted(-dx, -dy, dx, dy).intersected(rgb.rect());
  }
  std::vector<RecognizedText::Line> turned;
  if (skew) {
    auto view = turnedView(rgb, around, *skew, 1);
    if (!view) return RecognitionError::textFailed;
    auto level = recognized(view->pixels, correctsLanguage, enlarge, false);
    if (auto* error = std::get_if<RecognitionError>(&level)) return *error;
    turned = turnedBack(std::get<RecognizedText>(level), *view, image.size());
    // The edges of the area turned read as strokes: only what lies well inside it counts.
    const QSizeF size(image.size());
    const Rect inside((around.left() + edgeRoom) / size.width(), 1 - (around.bottom() + 1 - edgeRoom) / size.height(),
                      (around.width() - 2 * edgeRoom) / size.width(), (around.height() - 2 * edgeRoom) / size.height());
    std::erase_if(turned, [&](const RecognizedText::Line& line) { return !mostlyWithin(line, {inside}, true); });
  }
  std::vector<Rect> sure;  // the lines read well upright
  for (std::size_t i = 0; i < read.size(); ++i)
    if (!mayBeTurned(read[i], pieces[i]))
      for (const auto& line : read[i].lines) sure.push_back(line.box);
  // A line read turned that lies on lines read well upright is one of them, read askew.
  std::erase_if(turned, [&](const RecognizedText::Line& line) { return mostlyWithin(line, sure); });
  std::vector<Rect> turnedBoxes;
  for (const auto& line : turned)
    for (const auto& box : line.characterBoxes)
      if (box) turnedBoxes.push_back(*box);
  for (std::size_t i = 0; i < read.size(); ++i)
    for (auto& line : read[i].lines)
      if (turned.empty() || !mayBeTurned(read[i], pieces[i]) || !mostlyWithin(line, turnedBoxes))
        result.lines.push_back(std::move(line));
  for (auto& line : turned) result.lines.push_back(std::move(line));
  return result;
}

}  // namespace

std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage, bool smallType) {
  try {
    return recognized(image, correctsLanguage, smallType ? 2 : 1, true);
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
