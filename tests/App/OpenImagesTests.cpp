// Images from other programs on the model: opened in editors, handed to the
// image services, and taken from the clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "App/Editor/EditorOpener.h"
#include "App/OpenImages/OpenImages.h"
#include "Platform/Linux/Clipboard/QtClipboardWriter.h"
#include "Core/Capture/OpenImageRules.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/ClipboardContents.h"
#include "Platform/Fake/FakeClipboardReader.h"
#include "tests/App/BeautifyServiceFixture.h"
#include "tests/Support/Unprivileged.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

struct OpenedImageEditors final : EditorOpener {
  std::vector<std::string> baseNames;
  std::vector<std::optional<fs::path>> files;
  void open(const QImage&, double, const std::optional<fs::path>& fileURL, const std::string& baseName,
            const std::optional<Uuid>&) override {
    baseNames.push_back(baseName);
    files.push_back(fileURL);
  }
  void openUnsaved(const QImage&, double, const std::string& baseName) override { baseNames.push_back(baseName); }
};

// Noise: PNG can't shrink it, so a JPEG copy is much smaller.
void writeNoise(const fs::path& file) {
  QImage image(160, 120, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random() | 0xFF000000u);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// One colour in one bit a pixel: its PNG is a few hundred bytes, less than
// any JPEG of it.
void writeFlat(const fs::path& file) {
  QImage image(800, 600, QImage::Format_Mono);
  image.setColorTable({qRgb(40, 90, 160), qRgb(255, 255, 255)});
  image.fill(0);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

bool waitForOpening(const std::function<bool()>& condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class OpenImagesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    images = f.folder.path() / "images";
    fs::create_directories(images);
    fx.toast.show(QString(), QString(), 0.01);
  }

  // What the root hands opening images, on the Beautify service's fixture.
  OpenImages::Uses uses() {
    fx.windows.editor = &editors;
    OpenImages::Uses uses{fx.state(), f.paths, f.alerts, fx.toast, fx.beautify(), context, fx.windows};
    uses.showSettings = [this](SettingsTab tab) { settingsShown.push_back(tab); };
    uses.reveal = [this](const std::vector<fs::path>& files) { revealed.insert(revealed.end(), files.begin(), files.end()); };
    uses.clipboard = &clipboard;
    return uses;
  }

  // Runs a service and waits for the toast that ends it.
  std::string runService(ImageService service, const std::vector<std::string>& items) {
    QString before = fx.toast.currentMessage();
    fx.toast.show(QStringLiteral("-"), QString(), 60);
    OpenImages::runImageService(uses(), service, items);
    EXPECT_TRUE(waitForOpening([this] { return fx.toast.currentMessage() != QStringLiteral("-"); })) << "no toast";
    return fx.toast.currentMessage().toStdString();
  }

  std::string path(const std::string& name) const { return (images / name).string(); }

  BeautifyServiceFixture fx;
  ModelFixture& f = fx.fakes;
  QObject context;
  // Another program's copy, and the clipboard as the features read it.
  FakeClipboardReader other;
  ClipboardContents clipboard{nullptr, other};
  OpenedImageEditors editors;
  std::vector<SettingsTab> settingsShown;
  std::vector<fs::path> revealed;
  fs::path images;
};

TEST_F(OpenImagesFixture, OpensEachImageAndNamesTheRefusedOnesInOneAlert) {
  writeNoise(images / "photo.png");
  writeNoise(images / "LOUD.PNG");
  writeNoise(images / "still.heif");
  std::ofstream(images / "notes.txt") << "text";
  std::ofstream(images / "broken.jpg") << "not a JPEG at all";
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> alerts;
  };
  const std::string informative = "It opens PNG, JPEG, HEIC, TIFF, GIF and WebP images.";
  const Case cases[] = {
      {"an image, a text file and a broken JPEG",
       {path("photo.png"), path("notes.txt"), path("broken.jpg")},
       {"photo"},
       {{"Pictrove can't open 2 of these files", informative}}},
      {"heif is no type of ours", {path("still.heif")}, {}, {{"Pictrove can't open still.heif", informative}}},
      {"an upper-case extension", {path("LOUD.PNG")}, {"LOUD"}, {}},
      {"a web link", {"https://example.com/a.png"}, {}, {{"Pictrove can't open a.png", informative}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editors = {};
    f.alerts.shown.clear();
    OpenImages::openImageFiles(uses(), c.items);
    // Read off the GUI thread: the answer comes in a later turn.
    EXPECT_TRUE(waitForOpening([&] { return editors.baseNames == c.opened && f.alerts.shown == c.alerts; }));
    EXPECT_EQ(editors.baseNames, c.opened);
    // A new document: the file itself is never written back.
    for (const auto& file : editors.files) EXPECT_EQ(file, std::nullopt);
    EXPECT_EQ(f.alerts.shown, c.alerts);
  }
}

// A FIFO named like a picture with nobody writing, the same photo a
// thousand times and more photos than open at once: the call returns at once,
// the photo opens once, the FIFO is named and the services skip it.
TEST_F(OpenImagesFixture, FifosRepeatsAndFloodsNeverHoldUpOrBuryThePerson) {
  writeNoise(images / "photo.png");
  ASSERT_EQ(::mkfifo(path("x.png").c_str(), 0600), 0);
  const std::string informative = "It opens PNG, JPEG, HEIC, TIFF, GIF and WebP images.";
  std::vector<std::string> items(1000, path("photo.png"));
  items.push_back(path("x.png"));
  OpenImages::openImageFiles(uses(), items);
  ASSERT_TRUE(waitForOpening([&] { return editors.baseNames.size() == 1 && f.alerts.shown.size() == 1; }));
  EXPECT_EQ(editors.baseNames, std::vector<std::string>{"photo"});
  EXPECT_EQ(f.alerts.shown[0], std::make_pair(std::string("Pictrove can't open x.png"), informative));

  for (auto service : {ImageService::compress, ImageService::redact, ImageService::copyText})
    EXPECT_TRUE(runService(service, {path("x.png")}).starts_with(service == ImageService::copyText ? "No text found"
                                                                                                  : "x.png: "))
        << toString(service);

  editors = {};
  f.alerts.shown.clear();
  std::vector<std::string> many;
  for (std::size_t i = 0; i < OpenImageRules::mostAtOnce + 5; ++i) {
    fs::copy_file(images / "photo.png", images / ("p" + std::to_string(i) + ".png"));
    many.push_back(path("p" + std::to_string(i) + ".png"));
  }
  OpenImages::openImageFiles(uses(), many);
  ASSERT_TRUE(waitForOpening([&] { return editors.baseNames.size() == OpenImageRules::mostAtOnce && !f.alerts.shown.empty(); }));
  EXPECT_EQ(f.alerts.shown, (std::vector<std::pair<std::string, std::string>>{
                                {"Pictrove opens 20 images at a time", "The other 5 weren't opened."}}));
}

TEST_F(OpenImagesFixture, SwitchedOffDoorsExplainAndOfferTheirSettingsTab) {
  writeNoise(images / "photo.png");
  fx.change([](CapturePreferences& p) { p.beautify.enabled = false; });
  OpenImages::runImageService(uses(), ImageService::beautify, {path("photo.png")});
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0], std::make_pair(std::string("This is turned off"),
                                               std::string("Turn on Beautify in Settings, Capture.")));

  fx.change([](CapturePreferences& p) { p.openImages = false; });
  f.alerts.shown.clear();
  OpenImages::runImageService(uses(), ImageService::beautify, {path("photo.png")});
  OpenImages::openImageFiles(uses(), {path("photo.png")});
  OpenImages::editClipboardImage(uses());
  const std::pair<std::string, std::string> off{"This is turned off",
                                                "Turn on Open images in Pictrove in Settings, General."};
  EXPECT_EQ(f.alerts.shown, (std::vector{off, off, off}));
  EXPECT_TRUE(editors.baseNames.empty());
}

TEST_F(OpenImagesFixture, CompressWritesSmallerCopiesBesideTheImageOnly) {
  writeNoise(images / "photo.png");
  writeFlat(images / "flat.png");
  std::ofstream(images / "notes.txt") << "text";

  std::string first = runService(ImageService::compress, {path("photo.png"), path("notes.txt")});
  ASSERT_TRUE(fs::exists(images / "photo compressed.jpg")) << first;
  EXPECT_TRUE(first.starts_with("Saved photo compressed.jpg (")) << first;
  EXPECT_NE(first.find(", was "), std::string::npos) << first;
  EXPECT_LT(fs::file_size(images / "photo compressed.jpg"), fs::file_size(images / "photo.png"));
  EXPECT_EQ(QImage(QString::fromStdString(path("photo compressed.jpg"))).size(), QSize(160, 120));
  EXPECT_EQ(revealed, std::vector<fs::path>{images / "photo compressed.jpg"});

  runService(ImageService::compress, {path("photo.png")});
  EXPECT_TRUE(fs::exists(images / "photo compressed 2.jpg"));

  // A copy no smaller than its source isn't written and counts as not done.
  revealed.clear();
  EXPECT_EQ(runService(ImageService::compress, {path("flat.png")}), "flat.png: a compressed copy wouldn't be smaller");
  EXPECT_FALSE(fs::exists(images / "flat compressed.jpg"));
  EXPECT_TRUE(revealed.empty());
  EXPECT_EQ(runService(ImageService::compress, {path("flat.png"), path("photo.png")}), "1 of 2 images done");
  EXPECT_FALSE(fs::exists(images / "flat compressed.jpg"));
  EXPECT_TRUE(fs::exists(images / "photo compressed 3.jpg"));

}

// A service given nothing it can work on says why in an alert, naming what
// it was given, as opening the same files does: a service started from a
// file manager has no window of ours its notice could show over.
TEST_F(OpenImagesFixture, AServiceGivenNoImageSaysWhyInAnAlert) {
  fx.change([](CapturePreferences& p) { p.beautify.enabled = true; });
  std::ofstream(images / "notes.txt") << "text";
  std::ofstream(images / "BADFILE") << "text";
  std::ofstream(images / "broken.jpg") << "not a JPEG at all";
  using Alert = std::pair<std::string, std::string>;
  struct Case {
    ImageService service;
    std::vector<std::string> items;
    Alert alert;
  };
  const std::string images = "Choose PNG, JPEG, HEIC, TIFF, GIF or WebP images.";
  const Case cases[] = {
      {ImageService::annotate, {path("BADFILE")}, {"Pictrove can't open BADFILE", images}},
      {ImageService::redact, {path("notes.txt"), path("BADFILE")}, {"Pictrove can't open 2 of these files", images}},
      {ImageService::copyText, {path("notes.txt")}, {"Pictrove can't open notes.txt", images}},
      {ImageService::compress, {path("notes.txt")},
       {"Pictrove can't open notes.txt", "Choose PNG, JPEG, HEIC, TIFF, GIF or WebP images, or videos."}},
      {ImageService::annotate, {}, {"Pictrove was given no file to open", images}},
      // Named as an image, but none.
      {ImageService::beautify, {path("broken.jpg")},
       {"Pictrove can't open broken.jpg", "It opens PNG, JPEG, HEIC, TIFF, GIF and WebP images."}},
      {ImageService::annotate, {path("broken.jpg")},
       {"Pictrove can't open broken.jpg", "It opens PNG, JPEG, HEIC, TIFF, GIF and WebP images."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.service));
    f.alerts.shown.clear();
    OpenImages::runImageService(uses(), c.service, c.items);
    ASSERT_TRUE(waitForOpening([&] { return !f.alerts.shown.empty(); })) << "nothing said";
    ASSERT_EQ(f.alerts.shown.size(), 1u);
    EXPECT_EQ(f.alerts.shown[0], c.alert);
    EXPECT_TRUE(editors.baseNames.empty());
  }
}

TEST_F(OpenImagesFixture, CopiesGoToTheSaveFolderWhenTheImagesFolderIsReadOnly) {
  // Root writes into read-only folders: it runs as nobody.
  if (!Unprivileged::here()) return;
  writeNoise(images / "photo.png");
  fs::permissions(images, fs::perms::owner_read | fs::perms::owner_exec);
  ASSERT_NE(::access(images.c_str(), W_OK), 0) << "a user who writes anywhere";
  std::string note = runService(ImageService::compress, {path("photo.png")});
  fs::permissions(images, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(f.saveFolder() / "photo compressed.jpg")) << note;
}

TEST_F(OpenImagesFixture, RedactOfAnImageWithNothingSensitiveWritesNothing) {
  writeFlat(images / "flat.png");
  EXPECT_EQ(runService(ImageService::redact, {path("flat.png")}), "Nothing sensitive found in flat.png");
  EXPECT_EQ(ModelFixture::files(images), std::vector<fs::path>{images / "flat.png"});
}

// An 8 x 6 picture of one colour, as PNG bytes.
QByteArray smallPng(Qt::GlobalColor colour) {
  QByteArray png;
  QImage small(8, 6, QImage::Format_RGB32);
  small.fill(colour);
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  small.save(&buffer, "PNG");
  return png;
}

// Copied files win over image data, and only an openable one counts.
TEST(OpenImages, TheClipboardsImageComesFromCopiedFilesFirst) {
  using Offer = ClipboardContents::Offer;
  const fs::path photo = "/home/me/photo.png", notes = "/home/me/notes.txt";
  struct Case {
    const char* name;
    Offer offer;
    std::optional<ClipboardImageSource> source;
  } cases[] = {
      {"nothing", {}, std::nullopt},
      {"text", {{"text/plain"}, {}}, std::nullopt},
      {"a PNG", {{"text/plain", "image/png"}, {}}, ClipboardImageSource::ofData("public.png")},
      {"PNG before TIFF", {{"image/tiff", "image/png"}, {}}, ClipboardImageSource::ofData("public.png")},
      {"a copied image file", {{"text/uri-list", "image/png"}, {photo}}, ClipboardImageSource::ofFile("/home/me/photo.png")},
      {"a copied file that is no image hides the data", {{"text/uri-list", "image/png"}, {notes}}, std::nullopt},
      {"a link that is no file leaves the data", {{"text/uri-list", "image/png"}, {photo}, true},
       ClipboardImageSource::ofData("public.png")},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenImages::imageSource(c.offer), c.source) << c.name;
}

// Edit Image from Clipboard asks the clipboard's owner and returns at once:
// the image opens, or the toast says why not, once the owner has answered.
TEST_F(OpenImagesFixture, EditImageFromClipboardOpensWhatTheOwnerGivesOrSaysWhyNot) {
  writeNoise(images / "photo.png");
  const QByteArray png = smallPng(Qt::red);
  const QByteArray photo = QUrl::fromLocalFile(QString::fromStdString(path("photo.png"))).toEncoded() + "\r\n";
  const QByteArray notes = QUrl::fromLocalFile(QString::fromStdString(path("notes.txt"))).toEncoded() + "\r\n";
  const std::string noImage = "There is no image on the clipboard. Copy an image first.";
  const std::string unreadable = "Pictrove couldn't read the image on the clipboard.";
  using Failure = ClipboardReader::Failure;
  struct Case {
    const char* name;
    std::optional<std::vector<std::pair<std::string, QByteArray>>> offer;
    std::optional<Failure> failure;
    std::optional<std::string> opens;  // the editor's base name, else
    std::string toast;                 // what the toast says
  } cases[] = {
      {"nobody holds the clipboard", std::nullopt, std::nullopt, std::nullopt, noImage},
      {"text only", {{{"text/plain", "words"}}}, std::nullopt, std::nullopt, noImage},
      {"a copied file that is no image", {{{"text/uri-list", notes}, {"image/png", png}}}, std::nullopt, std::nullopt,
       noImage},
      {"image data", {{{"image/tiff", "II*"}, {"image/png", png}}}, std::nullopt, "", ""},
      {"a copied image file", {{{"text/uri-list", photo}}}, std::nullopt, "photo", ""},
      {"data that doesn't decode", {{{"image/png", "\x89PNG but not really"}}}, std::nullopt, std::nullopt, unreadable},
      {"an owner that didn't answer", {{{"image/png", png}}}, Failure::noAnswer, std::nullopt, unreadable},
      {"a clipboard that can't be reached", std::nullopt, Failure::unreachable, std::nullopt, unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    other.offer = c.offer;
    other.failure = c.failure;
    const std::size_t opened = editors.baseNames.size();
    fx.toast.show(QStringLiteral("-"), QString(), 60);
    OpenImages::editClipboardImage(uses());
    EXPECT_EQ(fx.toast.currentMessage(), "-") << "answered before the owner did";
    if (c.opens) {
      ASSERT_TRUE(waitForOpening([&] { return editors.baseNames.size() == opened + 1; }));
      EXPECT_EQ(editors.baseNames.back(), *c.opens);
      EXPECT_EQ(fx.toast.currentMessage(), "-");
    } else {
      EXPECT_TRUE(waitForOpening([&] { return fx.toast.currentMessage() != "-"; }));
      EXPECT_EQ(fx.toast.currentMessage().toStdString(), c.toast);
      EXPECT_EQ(editors.baseNames.size(), opened);
    }
  }
}

// An owner that takes its time holds up nothing: the call returns, and the
// image opens once the answer comes.
TEST_F(OpenImagesFixture, ASlowOwnerHoldsUpNothing) {
  other.offer = {{{"image/png", smallPng(Qt::green)}}};
  other.hold();
  OpenImages::editClipboardImage(uses());
  QCoreApplication::processEvents();
  EXPECT_TRUE(editors.baseNames.empty());
  other.release();
  EXPECT_TRUE(waitForOpening([&] { return editors.baseNames.size() == 1; }));
}

// The files another program's copy names are read up to a limit, which a
// list that makes itself endless never reaches: such a list names none
// that are known, so it may name any. A change while one is read ends it.
TEST_F(OpenImagesFixture, AListOfFilesIsReadUpToItsLimit) {
  auto offered = [&]() -> std::optional<ClipboardContents::Offer> {
    std::optional<ClipboardContents::Answer> answer;
    clipboard.offer(&context, [&](ClipboardContents::Answer a) { answer = std::move(a); });
    EXPECT_TRUE(waitForOpening([&] { return answer.has_value(); }));
    if (!answer || !std::holds_alternative<ClipboardContents::Offer>(*answer)) return std::nullopt;
    return std::get<ClipboardContents::Offer>(*answer);
  };
  const QByteArray named = "file:///home/me/Shot.png\r\n# a comment\r\nfile:///home/me/Other%20one.png\r\n";
  other.offer = {{{"text/uri-list", named}}};
  auto listed = offered();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->files, (std::vector<fs::path>{"/home/me/Shot.png", "/home/me/Other one.png"}));
  EXPECT_FALSE(listed->namesOthers);
  EXPECT_FALSE(listed->unlisted);

  other.offer = {{{"text/uri-list", QByteArray(ClipboardContents::largestList + 1, '#')}}};
  auto endless = offered();
  ASSERT_TRUE(endless);
  EXPECT_TRUE(endless->unlisted);
  EXPECT_TRUE(endless->files.empty());

  // Followed: what it may name, as the cards ask before removing a file.
  int told = 0;
  QObject::connect(&clipboard, &ClipboardContents::knownChanged, &context, [&] { ++told; });
  EXPECT_TRUE(clipboard.mayName("/home/me/Shot.png")) << "not known yet";
  ASSERT_TRUE(waitForOpening([&] { return told == 1; }));
  EXPECT_TRUE(clipboard.mayName("/anywhere/Shot.png"));
  other.hold();
  other.copied({{"text/uri-list", named}});
  other.copied({{"text/uri-list", named}});
  EXPECT_EQ(other.typeAsks, 5) << "the second change waited for the read of the first";
  other.release();
  ASSERT_TRUE(waitForOpening([&] { return told == 2; }));
  EXPECT_TRUE(clipboard.mayName("/home/me/Shot.png"));
  EXPECT_FALSE(clipboard.mayName("/anywhere/Shot.png"));
}

// A selection of our own that holds what is set until a test takes it.
class HeldSelection final : public ClipboardSelection {
 public:
  bool offered() const override { return true; }
  void set(QMimeData* data) override { held.reset(data); }
  bool holds(const QMimeData* data) const override { return held.get() == data; }
  void setLostHandler(std::function<void()> handler) override { lost = std::move(handler); }
  // Another program took the selection, as its owner hears of it.
  void letGo() {
    held.reset(new QMimeData);
    if (lost) lost();
  }
  std::unique_ptr<QMimeData> held;
  std::function<void()> lost;
};

// Our own copy is read from the writer that keeps it while the clipboard
// holds it, never asked of the desktop (on Wayland the desktop asks us back,
// and would wait for us); once another copy replaces it, the desktop's
// reader is asked again.
TEST_F(OpenImagesFixture, OurOwnCopyIsReadFromWhatWeHold) {
  HeldSelection selection;
  QtClipboardWriter ours(&selection);
  ClipboardContents withOurs(&ours, other);
  const QByteArray png = smallPng(Qt::blue);
  ours.copyImage(png, std::nullopt);
  ASSERT_NE(ours.heldCopy(), nullptr);
  std::optional<ClipboardContents::Answer> answer;
  withOurs.offer(&context, [&](ClipboardContents::Answer a) { answer = std::move(a); });
  ASSERT_TRUE(answer) << "our own copy is answered at once";
  EXPECT_EQ(OpenImages::imageSource(std::get<ClipboardContents::Offer>(*answer)), ClipboardImageSource::ofData("public.png"));
  OpenImages::Uses uses = this->uses();
  uses.clipboard = &withOurs;
  OpenImages::editClipboardImage(uses);
  EXPECT_TRUE(waitForOpening([&] { return editors.baseNames.size() == 1; }));
  EXPECT_EQ(editors.baseNames, std::vector<std::string>{""});
  EXPECT_EQ(other.typeAsks + other.byteAsks, 0) << "the desktop was asked for our own copy";

  // Another program's copy took the selection.
  selection.held.reset(new QMimeData);
  EXPECT_EQ(ours.heldCopy(), nullptr);
  answer.reset();
  withOurs.offer(&context, [&](ClipboardContents::Answer a) { answer = std::move(a); });
  EXPECT_FALSE(answer);
  EXPECT_TRUE(waitForOpening([&] { return answer.has_value(); }));
  EXPECT_EQ(other.typeAsks, 1);
  EXPECT_EQ(std::get<ClipboardContents::Offer>(*answer), ClipboardContents::Offer{});
}

// A question asked while our own copy holds the clipboard starts following
// it too: when another program takes it, what it offers is read and told,
// and the file our copy named isn't named any more (a card closed meanwhile
// lets its held file go then). The desktop may tell of the next owner
// before our selection hears it lost the clipboard (X11: another
// connection, another thread): the copy read as ours then is read again
// once the selection lets it go, so the file isn't kept for ever.
TEST_F(OpenImagesFixture, AskingWhileOurCopyIsHeldFollowsTheNextOwner) {
  HeldSelection selection;
  QtClipboardWriter ours(&selection);
  ClipboardContents withOurs(&ours, other);
  const std::filesystem::path file = "/held/Screenshot.png";
  int told = 0;
  QObject::connect(&withOurs, &ClipboardContents::knownChanged, [&] { ++told; });
  for (const bool toldFirst : {false, true}) {
    SCOPED_TRACE(toldFirst ? "the new owner told of first" : "our copy let go first");
    ours.copyImage(smallPng(Qt::blue), file);
    ASSERT_NE(ours.heldCopy(), nullptr);
    EXPECT_TRUE(withOurs.mayName(file));
    told = 0;
    const int asked = other.typeAsks;
    if (!toldFirst) selection.letGo();
    other.copied({{"text/plain", "someone else's"}});
    EXPECT_TRUE(waitForOpening([&] { return told > 0; })) << "the new owner went unheard";
    if (toldFirst) {
      EXPECT_TRUE(withOurs.mayName(file)) << "still held when the change was told";
      selection.letGo();
    }
    EXPECT_TRUE(waitForOpening([&] { return !withOurs.mayName(file); })) << "the file stayed named";
    EXPECT_GE(other.typeAsks, asked + 1);
  }
}

// A screenshot's copy that is its file, where the selection serves files
// (data-control, our X11 owner), keeps no bytes: our own read of it reads
// the file off the GUI thread, and a file written over by then is a failure. Where
// the copy goes through Qt's clipboard, which answers on the GUI thread, the
// bytes are kept.
TEST_F(OpenImagesFixture, OurScreenshotCopyThatIsItsFileIsReadOffTheGuiThread) {
  class Selection final : public ClipboardSelection {
   public:
    explicit Selection(bool files) : files(files) {}
    bool offered() const override { return true; }
    void set(QMimeData* data) override { held.reset(data); }
    bool holds(const QMimeData* data) const override { return held.get() == data; }
    bool servesFiles() const override { return files; }
    bool files;
    std::unique_ptr<QMimeData> held;
  };
  const QByteArray png = smallPng(Qt::red);
  const fs::path file = images / "Screenshot.png";
  std::ofstream(file, std::ios::binary).write(png.constData(), png.size());
  auto read = [&](ClipboardContents& contents, const std::string& type) {
    std::optional<ClipboardReader::Bytes> answer;
    contents.bytes(type, &context, [&](ClipboardReader::Bytes b) { answer = std::move(b); });
    const bool atOnce = answer.has_value();
    EXPECT_TRUE(waitForOpening([&] { return answer.has_value(); }));
    return std::make_pair(atOnce, answer.value_or(ClipboardReader::Bytes(ClipboardReader::Failure::unreachable)));
  };

  Selection files(true);
  QtClipboardWriter ours(&files);
  ClipboardContents withOurs(&ours, other);
  ours.copyImageWithMarkdown(png, file, [] { return std::string("![shot](Screenshot.png)"); });
  ASSERT_NE(ours.heldCopy(), nullptr);
  EXPECT_TRUE(ours.heldCopy()->data("image/png").isEmpty()) << "the PNG's bytes were kept";
  EXPECT_NE(ours.heldFileRead("image/png"), nullptr);
  EXPECT_EQ(read(withOurs, "image/png"), std::make_pair(false, ClipboardReader::Bytes(png)))
      << "read off the GUI thread, answered after the call returned";
  EXPECT_EQ(read(withOurs, "text/markdown"),
            std::make_pair(true, ClipboardReader::Bytes(QByteArray("![shot](Screenshot.png)"))));
  std::optional<ClipboardContents::Answer> offer;
  withOurs.offer(&context, [&](ClipboardContents::Answer a) { offer = std::move(a); });
  ASSERT_TRUE(offer);
  EXPECT_EQ(OpenImages::imageSource(std::get<ClipboardContents::Offer>(*offer)), ClipboardImageSource::ofFile(file));
  // An edit saved over it (another file put in its place) or the file
  // removed leaves the copy as it was; a file written over in place doesn't.
  const fs::path edited = images / "Edited.png";
  std::ofstream(edited, std::ios::binary) << "\x89PNG edited since";
  fs::rename(edited, file);
  EXPECT_EQ(read(withOurs, "image/png").second, ClipboardReader::Bytes(png)) << "another file in its place";
  fs::remove(file);
  auto [atOnce, gone] = read(withOurs, "image/png");
  EXPECT_FALSE(atOnce);
  EXPECT_EQ(gone, ClipboardReader::Bytes(png)) << "the file removed";
  const fs::path rewritten = images / "Rewritten.png";
  std::ofstream(rewritten, std::ios::binary).write(png.constData(), png.size());
  ours.copyImageWithMarkdown(png, rewritten, [] { return std::string(); });
  EXPECT_EQ(read(withOurs, "image/png").second, ClipboardReader::Bytes(png));
  std::ofstream(rewritten, std::ios::binary | std::ios::trunc) << "written over in place";
  EXPECT_TRUE(std::holds_alternative<ClipboardReader::Failure>(read(withOurs, "image/png").second))
      << "a file written over in place is not the copy";
  EXPECT_EQ(other.typeAsks + other.byteAsks, 0);

  Selection qtWay(false);
  QtClipboardWriter inMemory(&qtWay);
  inMemory.copyImage(png, file);
  ASSERT_NE(inMemory.heldCopy(), nullptr);
  EXPECT_EQ(inMemory.heldCopy()->data("image/png"), png);
  EXPECT_EQ(inMemory.heldFileRead("image/png"), nullptr);
}

}  // namespace
}  // namespace pictrove
