/*
 * Checks a file in order of cost: the sizes of key and signature, then the file's type and length,
 * and only then its whole content against the Ed25519 signature. The first failure ends the check
 * with its own problem.
 */
#include "SibraKit/SibraUpdates/ArchiveSignature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace pictrove::ArchiveSignature {

std::optional<UpdateProblem> check(const std::filesystem::path& archive, std::int64_t length,
                                   const std::string& signature, const std::string& publicKey) {
  if (publicKey.size() != 32 || signature.size() != 64) return UpdateProblem::badSignature;
  int fd = ::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return UpdateProblem::archiveUnreadable;
  struct stat status {};
  // Asked of the open descriptor, not the path, so the answers are about the very file that is
  // read below.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return UpdateProblem::archiveUnreadable;
  }
  // This also turns away a negative length, which the conversion to size_t below would make huge.
  if (status.st_size != length) {
    ::close(fd);
    return UpdateProblem::lengthMismatch;
  }
  // Read, not mapped: a file cut short in place while mapped would stop the
  // program at the first page past its new end.
  std::string bytes(std::size_t(length), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early; the count after the loop reports it as a length mismatch.
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  if (got != bytes.size()) return UpdateProblem::lengthMismatch;

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                  publicKey.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, hence the null one, and OpenSSL verifies it only in one call
  // over the whole message.
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return UpdateProblem::badSignature;
  int verdict = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Only 1 is a match; 0 and negative results are both refusals.
  if (verdict != 1) return UpdateProblem::badSignature;
  return std::nullopt;
}

}  // namespace pictrove::ArchiveSignature
