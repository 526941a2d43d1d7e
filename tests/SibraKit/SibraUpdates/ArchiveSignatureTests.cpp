// The downloaded archive's signature is checked over bytes read from it:
// another writer cutting the file short in place while it is checked (a
// backup or sync tool) gets a refusal, never a crash. Mapped, the first page
// past the new end stopped the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "SibraKit/SibraUpdates/ArchiveSignature.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

std::string bytesOf(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(ArchiveSignature, AnArchiveCutShortWhileCheckedIsRefused) {
  TemporaryFolder folder;
  const auto archive = folder.path() / "Pictrove.tar.xz";
  constexpr std::int64_t length = std::int64_t(32) << 20;
  std::ofstream(archive, std::ios::binary) << std::string(std::size_t(length), 'x');
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    const int fd = ::open(archive.c_str(), O_WRONLY | O_CLOEXEC);
    while (!done) {
      EXPECT_EQ(::ftruncate(fd, 4096), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(::ftruncate(fd, length), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ::close(fd);
  });
  // RFC 8032's first Ed25519 key and its signature of the empty message: a
  // signature whole in form, so that the whole archive is read against it.
  const std::string key = bytesOf("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string signature = bytesOf(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
      "655141438e7a100b");
  for (int i = 0; i < 40; ++i) {
    std::optional<UpdateProblem> problem = ArchiveSignature::check(archive, length, signature, key);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(*problem == UpdateProblem::badSignature || *problem == UpdateProblem::lengthMismatch);
  }
  done = true;
  cutter.join();
}

}  // namespace
}  // namespace pictrove
