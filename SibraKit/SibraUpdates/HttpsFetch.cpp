/*
 * Downloads one address with libcurl, blocking the calling thread, and passes the body to the
 * caller's sink as it arrives. A Transfer on the stack is shared with the two curl callbacks,
 * which count bytes and record why they stopped. After the transfer, fetch turns those flags and
 * curl's result code into one Outcome. It does not clear `cancelled`, so a flag left set also
 * stops the next fetch.
 */
#include "SibraKit/SibraUpdates/HttpsFetch.h"

#include <curl/curl.h>

#include <memory>

#include "SibraKit/SibraUpdates/UpdateFeed.h"

namespace pictrove {

namespace {

struct Transfer {
  const std::function<bool(std::string_view)>* sink;
  std::int64_t received = 0;
  std::int64_t maximum = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  const std::atomic<bool>* cancelled;
};

std::size_t write(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  std::size_t bytes = size * count;
  // Checked before the sink is called: with a maximum of 100 and 90 received, a block of 20 is
  // refused whole and the sink has seen 90 bytes.
  if (transfer->received + std::int64_t(bytes) > transfer->maximum) {
    transfer->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer->received += std::int64_t(bytes);
  if (!(*transfer->sink)(std::string_view(data, bytes))) {
    transfer->writeFailed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// A non-zero answer makes curl abort. Curl also calls this while no data moves, so a stalled
// transfer can still be cancelled.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(context)->cancelled->load() ? 1 : 0;
}

}  // namespace

HttpsFetch::Outcome HttpsFetch::fetch(const std::string& address, const Limits& limits,
                                      const std::function<bool(std::string_view)>& sink,
                                      std::int64_t expectedBytes) const {
  if (!isSecureAddress(address)) return Outcome::insecure;
  // Global setup runs once per process, and its result is kept: after a failure each later fetch
  // is unreachable.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return Outcome::unreachable;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Outcome::unreachable;
  // The smaller of the two sizes wins: 500 expected under a cap of 1000 gives a maximum of 500. A
  // negative expectation leaves the cap alone.
  Transfer transfer{&sink, 0, expectedBytes >= 0 ? std::min(expectedBytes, limits.maximumBytes) : limits.maximumBytes,
                    false, false, &cancelled};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without this, the page sent with a 404 would reach the sink as if it were the file.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for timeouts, which do not mix with threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(limits.connect.count()));
  // A transfer slower than one byte a second for the stall time ends.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(limits.stall.count()));
  // Ends the transfer early when the server announces too great a length; the count in write
  // covers a length that was not announced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer.maximum));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Curl calls the progress function only when this is 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // libcurl reads no environment itself; the certificates a person or a test
  // chose for OpenSSL are used the same way here.
  if (auto certificates = environment_("SSL_CERT_FILE")) curl_easy_setopt(c, CURLOPT_CAINFO, certificates->c_str());
  if (auto folder = environment_("SSL_CERT_DIR")) curl_easy_setopt(c, CURLOPT_CAPATH, folder->c_str());

  CURLcode result = curl_easy_perform(c);
  // The flags come first because curl reports a stop in write with the same code, whether the size
  // or the sink was the cause.
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return Outcome::tooLarge;
  if (transfer.writeFailed) return Outcome::writeFailed;
  if (result == CURLE_ABORTED_BY_CALLBACK && cancelled.load()) return Outcome::cancelled;
  if (result == CURLE_UNSUPPORTED_PROTOCOL) return Outcome::insecure;
  // A timeout while connecting lands here too, so the bytes received tell a broken download from a
  // server that never answered.
  if (result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR || result == CURLE_OPERATION_TIMEDOUT ||
      result == CURLE_GOT_NOTHING)
    return transfer.received > 0 ? Outcome::cut : Outcome::unreachable;
  if (result != CURLE_OK) return Outcome::unreachable;
  if (expectedBytes >= 0 && transfer.received < expectedBytes) return Outcome::shorter;
  return Outcome::done;
}

}  // namespace pictrove
