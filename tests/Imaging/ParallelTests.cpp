#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <new>
#include <stdexcept>
#include <vector>

#include "Imaging/ImageExporter.h"
#include "Core/Base/Parallel.h"
#include "Imaging/ParallelDeflate.h"

namespace pictrove {
namespace {

TEST(Parallel, AThrowingBodyReachesTheCallerAfterEveryThreadHasEnded) {
  for (std::size_t count : {1, 2, 64, 1000})
    for (std::size_t failing : {std::size_t{0}, count / 2, count - 1}) {
      SCOPED_TRACE(std::to_string(count) + " bodies, " + std::to_string(failing) + " throws");
      std::vector<std::atomic<int>> runs(count);
      std::atomic<int> running{0};
      std::atomic<bool> overlapped{false};
      EXPECT_THROW(Parallel::forEach(count,
                                     [&](std::size_t i) {
                                       ++runs[i];
                                       ++running;
                                       if (i == failing) throw std::bad_alloc();
                                       --running;
                                     }),
                   std::bad_alloc);
      // Only the failing body is still counted: no other is left running.
      EXPECT_EQ(running.load(), 1);
      for (auto& r : runs) EXPECT_LE(r.load(), 1);
      EXPECT_EQ(runs[failing].load(), 1);
    }
}

TEST(ParallelDeflate, AProducerThatThrowsFailsTheStream) {
  auto compressed = ParallelDeflate::zlibCompress(
      32,
      [](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
        if (i == 5) throw std::bad_alloc();
        std::uint8_t* out = bytes.resize(1000);
        std::fill(out, out + 1000, static_cast<std::uint8_t>(i));
        return true;
      },
      {2, 6});
  EXPECT_FALSE(compressed);
}

// Bytes of address space this process has mapped.
std::size_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A PNG export in an address space that ends just past what is mapped, so
// that no thread or buffer of the encoder can be had; exits 0 when the
// export fails with the encoder's error.
[[noreturn]] void exportWithoutMemory() {
  QImage image(2000, 1500, QImage::Format_RGB32);
  image.fill(0xff336699);
  const rlimit limit{mappedBytes() + (256 << 10), RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &limit);
  auto result = ImageExporter::encode(image, ImageFormat::png, 1, 1);
  auto* error = std::get_if<ImagingError>(&result);
  ::_exit(error != nullptr && error->code == ImagingError::Code::encodeFailed ? 0 : 1);
}

TEST(ImageExporterDeathTest, APngWithoutMemoryFailsWithAnErrorAndTheProcessGoesOn) {
#ifdef PICTROVE_SANITIZED
  GTEST_SKIP() << "AddressSanitizer's operator new ends the process where it can't allocate instead of throwing, "
                  "and its report of that needs memory of its own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exportWithoutMemory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pictrove
