/*
 * Carries one HTTP exchange on the calling thread, driving a libcurl easy handle through a multi
 * handle so that the wait can be interrupted from another thread. `send` sets up the transfer, and
 * libcurl hands each piece of the body to `receive`, which counts it and either passes it to the
 * caller's reader or collects it. The two share a `Transfer` on the stack of `send`, whose flags
 * tell afterwards why a transfer was stopped.
 */
#include "SibraKit/SibraAI/HttpSender.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace sibra {

namespace {

struct Transfer {
  const std::function<bool(std::string_view)>* onData = nullptr;
  std::size_t maxBytes = 0;
  std::size_t received = 0;
  std::string body;
  bool tooLarge = false;
  bool stoppedByReader = false;
};

// libcurl takes a return value other than the number of bytes offered as a write error and ends
// the transfer, so returning 0 is how both the size limit and the reader stop it.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
  auto& t = *static_cast<Transfer*>(context);
  const std::size_t n = size * count;
  t.received += n;
  // The count covers the bytes given to a reader too. The piece that crosses the limit is dropped
  // whole, neither shown to the reader nor collected.
  if (t.received > t.maxBytes) {
    t.tooLarge = true;
    return 0;
  }
  if (t.onData && *t.onData) {
    if (!(*t.onData)(std::string_view(data, n))) {
      t.stoppedByReader = true;
      return 0;
    }
  } else {
    t.body.append(data, n);
  }
  return n;
}

// libcurl's global setup belongs to the whole process and has to come before the first handle, so
// each constructor passes through here and the once flag lets one call through.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpSender::HttpSender(HttpSenderOptions options) : options_(std::move(options)) { globalInit(); }

AIOutcome<HttpResponse> HttpSender::send(const HttpRequest& request, Cancellation& cancellation,
                                         const std::function<bool(std::string_view)>& onData) const {
  if (cancellation.isCancelled()) return AIFailure(Cancelled{});
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!easy || !multi) return AIFailure(PassedError{"The network library couldn't start."});
  CURL* e = easy.get();

  Transfer transfer;
  transfer.onData = &onData;
  transfer.maxBytes = options_.maxBytes;
  char errorText[CURL_ERROR_SIZE] = {};

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // libcurl adds these unless told not to; the request says exactly what it sends.
  headers = curl_slist_append(headers, "Expect:");
  // A name with nothing after its colon takes libcurl's own header of that name out of the
  // request.
  if (!request.header("Accept")) headers = curl_slist_append(headers, "Accept:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
  curl_slist* connectTo = nullptr;
  for (const auto& entry : options_.connectTo) connectTo = curl_slist_append(connectTo, entry.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connectList(connectTo, curl_slist_free_all);

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, options_.protocols.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
  if (connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo);
  // The pattern "*" matches every host, which also overrides proxies named in the environment.
  if (!options_.useProxy) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
  curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
  // Keeps libcurl from using signals for its time limits, which would not be sound in a program
  // with several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body) {
      // The explicit size lets the body hold zero bytes. libcurl keeps only the pointer set on the
      // next line, so `request` must stay unchanged until the transfer ends.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
    }
  }

  curl_multi_add_handle(multi.get(), e);
  // curl_multi_wakeup may be called from another thread and ends a curl_multi_poll under way. The
  // hook is declared after `multi`, so it is destroyed first and doesn't outlast the handle it
  // points to.
  CancelHook hook(cancellation, [m = multi.get()] { curl_multi_wakeup(m); });
  int running = 1;
  CURLcode result = CURLE_OK;
  while (running) {
    if (cancellation.isCancelled()) break;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    // Sleeps until there is traffic, a wakeup or one second has passed; the loop then looks at the
    // cancellation again.
    if (running) curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  // Looked at before the result, so a cancellation wins even over an answer that has just been
  // completed.
  if (cancellation.isCancelled()) {
    curl_multi_remove_handle(multi.get(), e);
    return AIFailure(Cancelled{});
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  curl_multi_remove_handle(multi.get(), e);

  // Has to come before the general check, which would report the size limit as a plain write
  // error.
  if (transfer.tooLarge) return AIFailure(PassedError{"The answer was too large."});
  // A write error caused by the reader's own stop counts as success: the caller gets the status
  // and an empty body, and knows itself why it stopped.
  if (result != CURLE_OK && !(transfer.stoppedByReader && result == CURLE_WRITE_ERROR)) {
    std::string why = errorText[0] ? errorText : curl_easy_strerror(result);
    return AIFailure(PassedError{"The request failed: " + why});
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  return HttpResponse{status, std::move(transfer.body)};
}

}  // namespace sibra
