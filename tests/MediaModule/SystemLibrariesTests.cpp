// libcurl, libcrypto, libarchive, libcanberra, PulseAudio, libimagequant, GIO,
// libatspi, PipeWire, libdeflate, ISA-L and giflib as the application reaches
// them: through the forwarders, opened on the first call, with what each call
// hands over arriving intact.
#define CURL_DISABLE_TYPECHECK
#include <archive.h>
#include <atspi/atspi.h>
#include <archive_entry.h>
#include <canberra.h>
#include <curl/curl.h>
#include <gif_lib.h>
#include <gio/gio.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <libimagequant.h>
#include <openssl/evp.h>
#include <pipewire/pipewire.h>
#include <pulse/def.h>
#include <pulse/error.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Imaging/GifEncoder.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using ::testing::HasSubstr;

bool libraryMapped(const std::string& soname) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/" + soname) != std::string::npos;
}

// Qt Multimedia is the Qt Multimedia module's, and brings PulseAudio and Qt
// Network.
const std::vector<std::string> startFreeLibraries{
    "libcurl.so",           "libcrypto.so",        "libssl.so",          "libarchive.so",
    "libcanberra.so",       "libpulse.so",         "libpulse-simple.so", "libsecret-1.so",
    "libexttextcat-2.0.so", "libQt6Multimedia.so", "libQt6Network.so",   "libimagequant.so",
    "libgio-2.0.so",        "libgobject-2.0.so",   "libatspi.so",        "libpipewire-0.3.so",
    "libdeflate.so",        "libisal.so",          "libgif.so"};

TEST(SystemLibrariesApplication, LinksNoneOfThem) {
  ProgramRun ldd = runProgram("/usr/bin/ldd", {PICTROVE_APP});
  ASSERT_EQ(ldd.status, 0) << ldd.err;
  EXPECT_THAT(ldd.out, HasSubstr("libQt6Widgets"));
  for (const std::string& soname : startFreeLibraries) EXPECT_EQ(ldd.out.find(soname), std::string::npos) << soname;
}

TEST(SystemLibraries, EachOpensOnItsFirstCall) {
  struct Case {
    const char* soname;
    std::function<void()> firstCall;
  };
  const std::vector<Case> cases{
      // Before libcurl, which brings it.
      {"libcrypto.so.3", [] { EVP_MD_CTX_free(EVP_MD_CTX_new()); }},
      {"libcurl.so.4", [] { curl_easy_cleanup(curl_easy_init()); }},
      {"libarchive.so.13", [] { archive_read_free(archive_read_new()); }},
      {"libcanberra.so.0",
       [] {
         ca_context* context = nullptr;
         ASSERT_EQ(ca_context_create(&context), CA_SUCCESS);
         ca_context_destroy(context);
       }},
      {"libpulse.so.0", [] { EXPECT_STRNE(pa_strerror(PA_ERR_CONNECTIONREFUSED), ""); }},
      {"libimagequant.so.0", [] { liq_attr_destroy(liq_attr_create()); }},
      // GObject comes with GIO.
      {"libgio-2.0.so.0", [] { g_settings_schema_source_get_default(); }},
      {"libatspi.so.0", [] { EXPECT_FALSE(atspi_state_set_contains(nullptr, ATSPI_STATE_FOCUSED)); }},
      {"libpipewire-0.3.so.0", [] { pw_init(nullptr, nullptr); }},
      // The check value of "123456789" every CRC-32 gives.
      {"libdeflate.so.0", [] { EXPECT_EQ(libdeflate_crc32(0, "123456789", 9), 0xCBF43926u); }},
      {"libisal.so.2",
       [] {
         isal_zstream stream{};
         isal_deflate_stateless_init(&stream);
         EXPECT_EQ(stream.level, 0u);
       }},
      {"libgif.so.7", [] { GifFreeMapObject(GifMakeMapObject(2, nullptr)); }},
  };
  std::string loadedBefore;
  for (const Case& c : cases) {
    // Run with the others in one process, an earlier test may have opened it.
    if (libraryMapped(c.soname)) {
      loadedBefore += std::string(" ") + c.soname;
      continue;
    }
    c.firstCall();
    EXPECT_TRUE(libraryMapped(c.soname)) << c.soname;
  }
  if (!loadedBefore.empty()) GTEST_SKIP() << "loaded by an earlier test:" << loadedBefore;
}

size_t collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

// A long, a pointer, a function and a 64-bit offset each reach libcurl as
// what they are: a read through file:// comes back whole, then from where
// it is resumed.
TEST(SystemLibraries, CurlTakesEveryKindOfOption) {
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "body.txt";
  std::string body;
  for (int i = 0; body.size() < 70000; ++i) body += std::to_string(i) + ' ';
  std::ofstream(file) << body;
  const std::string url = "file://" + file.string();

  CURL* handle = curl_easy_init();
  ASSERT_NE(handle, nullptr);
  std::string got;
  curl_slist* headers = curl_slist_append(nullptr, "X-Test: 1");
  ASSERT_NE(headers, nullptr);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_URL, url.c_str()), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &got), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers), CURLE_OK);
  ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
  EXPECT_EQ(got, body);
  curl_off_t downloaded = 0;
  ASSERT_EQ(curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &downloaded), CURLE_OK);
  EXPECT_EQ(downloaded, curl_off_t(body.size()));

  got.clear();
  const curl_off_t from = curl_off_t(body.size()) - 1234;
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, from), CURLE_OK);
  ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
  EXPECT_EQ(got, body.substr(std::size_t(from)));
  EXPECT_THAT(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED), HasSubstr("size"));
  // An unknown option is told as such, not taken as another.
  EXPECT_EQ(curl_easy_setopt(handle, CURLoption(CURLOPTTYPE_OFF_T + 9999), curl_off_t(1)), CURLE_UNKNOWN_OPTION);
  curl_slist_free_all(headers);
  curl_easy_cleanup(handle);
}

// What the tar command packs comes out of libarchive through the forwarders.
TEST(SystemLibraries, ArchiveReadsWhatTarPacked) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "note.txt") << "packed by tar";
  const std::string packed = (folder.path() / "bundle.tar.xz").string();
  ProgramRun tar = runProgram("/usr/bin/tar", {"-C", folder.path().string(), "-cJf", packed, "note.txt"});
  ASSERT_EQ(tar.status, 0) << tar.err;

  archive* reader = archive_read_new();
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(archive_read_support_filter_xz(reader), ARCHIVE_OK);
  ASSERT_EQ(archive_read_support_format_tar(reader), ARCHIVE_OK);
  ASSERT_EQ(archive_read_open_filename(reader, packed.c_str(), 10240), ARCHIVE_OK);
  archive_entry* entry = nullptr;
  ASSERT_EQ(archive_read_next_header(reader, &entry), ARCHIVE_OK);
  EXPECT_STREQ(archive_entry_pathname(entry), "note.txt");
  EXPECT_EQ(archive_entry_filetype(entry), mode_t(AE_IFREG));
  EXPECT_EQ(archive_entry_size(entry), la_int64_t(13));
  std::string content;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  while (archive_read_data_block(reader, &block, &size, &offset) == ARCHIVE_OK)
    content.append(static_cast<const char*>(block), size);
  EXPECT_EQ(content, "packed by tar");
  EXPECT_EQ(archive_read_next_header(reader, &entry), ARCHIVE_EOF);
  EXPECT_EQ(archive_read_free(reader), ARCHIVE_OK);
}

// Two frames' colours reduced by libimagequant through the forwarders make a
// GIF that ffprobe reads as two frames of their size.
TEST(SystemLibraries, AGifsColoursAreReducedThroughThem) {
  std::vector<QImage> frames;
  for (QRgb colour : {qRgb(200, 30, 30), qRgb(30, 30, 200)}) {
    QImage frame(32, 24, QImage::Format_RGBA8888);
    frame.fill(colour);
    frames.push_back(frame);
  }
  std::optional<QByteArray> gif = GifEncoder::encode(frames, 10);
  ASSERT_TRUE(gif.has_value());
  EXPECT_TRUE(libraryMapped("libimagequant.so.0"));
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "two.gif";
  std::ofstream(file, std::ios::binary).write(gif->constData(), gif->size());
  ProgramRun probe = runProgram("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                     "-show_entries", "stream=width,height,nb_read_frames", "-of",
                                                     "csv=p=0", file.string()});
  ASSERT_EQ(probe.status, 0) << probe.err;
  EXPECT_EQ(probe.out, "32,24,2\n");
}

}  // namespace
}  // namespace pictrove
