// libcurl's functions as the application calls them, forwarded to libcurl
// once a request is made (SystemLibrary.h).
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// Each forwarder looks its function up under this name once and keeps the answer, even a null one,
// until the program ends.
constexpr const char* curl = "libcurl.so.4";
}

extern "C" {

// A missing libcurl is told as CURLE_FAILED_INIT, so the caller handles it like any other failed
// setup.
CURLcode curl_global_init(long flags) {
  PICTROVE_FORWARD(curl, curl_global_init);
  return real == nullptr ? CURLE_FAILED_INIT : real(flags);
}

// Callers must check for nullptr before they set an option: curl_easy_setopt and curl_easy_perform
// end the program when libcurl is missing.
CURL* curl_easy_init() {
  PICTROVE_FORWARD(curl, curl_easy_init);
  return real == nullptr ? nullptr : real();
}

// The value's type follows from the option's number, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  // A variable argument list can't be passed on to another variadic function, so the single value
  // is read here and passed again with its own type.
  PICTROVE_FORWARD_REQUIRED(curl, curl_easy_setopt);
  va_list values;
  va_start(values, option);
  CURLcode result;
  // libcurl numbers its options in blocks of 10000 by type, so the tests must stay in ascending
  // order. CURLOPT_TIMEOUT is 13 and is read as a long; CURLOPT_URL is 10002 and fails this test,
  // then passes the next one as a pointer.
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = real(handle, option, va_arg(values, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = real(handle, option, va_arg(values, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    // Function pointers start at 20000, as with CURLOPT_WRITEFUNCTION, 20011. The signature
    // doesn't matter here, since libcurl casts the pointer back by option.
    result = real(handle, option, va_arg(values, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    // From 30000 the value is a curl_off_t, which is wider than long on some platforms; reading it
    // as a long there would lose half of it.
    result = real(handle, option, va_arg(values, curl_off_t));
  } else {
    // Blob options, from 40000, take a pointer to a curl_blob.
    result = real(handle, option, va_arg(values, void*));
  }
  va_end(values);
  return result;
}

// Every information asked for is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_easy_getinfo);
  va_list values;
  va_start(values, info);
  // One void* serves for all the result types, because libcurl picks the type to write from
  // `info`.
  void* into = va_arg(values, void*);
  va_end(values);
  return real(handle, info, into);
}

CURLcode curl_easy_perform(CURL* handle) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_easy_perform);
  return real(handle);
}

void curl_easy_reset(CURL* handle) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_easy_reset);
  real(handle);
}

// The null check comes before the lookup, so a handle that was never made can be cleaned up
// without libcurl.
void curl_easy_cleanup(CURL* handle) {
  if (handle == nullptr) return;
  PICTROVE_FORWARD_REQUIRED(curl, curl_easy_cleanup);
  real(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  PICTROVE_FORWARD(curl, curl_easy_strerror);
  return real == nullptr ? "libcurl isn't installed" : real(code);
}

// On failure the result is nullptr and the old list still belongs to the caller, so don't
// overwrite the only pointer to it before checking.
curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  PICTROVE_FORWARD(curl, curl_slist_append);
  return real == nullptr ? nullptr : real(list, text);
}

void curl_slist_free_all(curl_slist* list) {
  if (list == nullptr) return;
  PICTROVE_FORWARD_REQUIRED(curl, curl_slist_free_all);
  real(list);
}

CURLM* curl_multi_init() {
  PICTROVE_FORWARD(curl, curl_multi_init);
  return real == nullptr ? nullptr : real();
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_add_handle);
  return real(multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_remove_handle);
  return real(multi, handle);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_perform);
  return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeout, int* ready) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_poll);
  return real(multi, extra, count, timeout, ready);
}

// Makes a curl_multi_poll that waits on the same handle return early, and may be called from
// another thread.
CURLMcode curl_multi_wakeup(CURLM* multi) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_wakeup);
  return real(multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_info_read);
  return real(multi, left);
}

// Answers a null handle itself, with the code libcurl uses for a bad one, so libcurl isn't needed
// for it.
CURLMcode curl_multi_cleanup(CURLM* multi) {
  if (multi == nullptr) return CURLM_BAD_HANDLE;
  PICTROVE_FORWARD_REQUIRED(curl, curl_multi_cleanup);
  return real(multi);
}

}  // extern "C"
