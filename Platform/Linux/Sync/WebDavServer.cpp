/*
 * Speaks WebDAV over libcurl for the sync: it makes and lists folders and reads, writes,
 * downloads, uploads and deletes files. Each operation builds a Request, which resets the object's
 * one curl handle, adds its own options and headers, and calls perform with a Sink that takes or
 * discards the answer. perform turns curl's result and the HTTP status into a SyncServerError,
 * where none means success. Because the handle is shared, operations on one object must not
 * overlap; connection() gives a second object with its own handle and the same cancel flag.
 */
#include "Platform/Linux/Sync/WebDavServer.h"

#include <curl/curl.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QUrl>
#include <QXmlStreamReader>

namespace pictrove {

namespace {

constexpr long connectTimeoutSeconds = 15;
// However slowly a peer answers, a request ends: a status or a record after
// two minutes, a capture's file (up to 100 MB) after an hour.
constexpr long requestTimeoutSeconds = 120;
constexpr long transferTimeoutSeconds = 3600;
// A transfer slower than this many bytes a second for the time below ends.
constexpr long lowSpeedBytes = 64;
constexpr long lowSpeedSeconds = 30;
// Status answers and listings are small; a listing of many records is not.
constexpr std::size_t listingLimit = 64u << 20;

// Where an answer's body goes: into the file when `fd` is set, else into `body`, else nowhere. The
// bytes are counted in all three cases, so a discarded answer is bounded too. A negative limit
// means none; the default of 0 refuses the first byte.
struct Sink {
  std::string* body = nullptr;
  int fd = -1;
  std::int64_t limit = 0;
  std::int64_t received = 0;
  bool overLimit = false;
  int failed = 0;  // the errno of a failed write
};

// Returning less than it was given makes curl end the transfer with CURLE_WRITE_ERROR; overLimit
// and failed tell the callers which cause it was. The count is checked before anything is stored,
// so a chunk is kept whole or not at all: with a limit of 10 and two chunks of 6, the second makes
// 12 and is refused, leaving 6 bytes.
size_t takeBody(char* data, size_t size, size_t count, void* context) {
  auto* sink = static_cast<Sink*>(context);
  size_t n = size * count;
  sink->received += std::int64_t(n);
  if (sink->limit >= 0 && sink->received > sink->limit) {
    sink->overLimit = true;
    return 0;
  }
  if (sink->fd >= 0) {
    size_t done = 0;
    while (done < n) {
      // A write may take only part of the chunk or be interrupted by a signal, so it goes on from
      // `done` until all is written.
      ssize_t w = ::write(sink->fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        sink->failed = w < 0 ? errno : ENOSPC;
        return 0;
      }
      done += size_t(w);
    }
  } else if (sink->body) {
    sink->body->append(data, n);
  }
  return n;
}

// Anything but 0 makes curl abort the transfer, which transportError then reports as unreachable.
int stopWhenCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

// curl calls this once for each header line, with the line end still on it and no terminating
// null. The name is compared without regard to case, and the quotes stay part of the value, as
// If-Match needs them back: `ETag: "a1"` gives `"a1"` with its quotes. A later ETag line replaces
// an earlier one.
size_t takeHeader(char* data, size_t size, size_t count, void* context) {
  auto* tag = static_cast<std::string*>(context);
  std::string_view line(data, size * count);
  constexpr std::string_view name = "etag:";
  if (line.size() > name.size()) {
    std::string lower(line.substr(0, name.size()));
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == name) {
      std::string_view value = line.substr(name.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
      *tag = std::string(value);
    }
  }
  return size * count;
}

struct Source {
  std::string_view bytes;
  size_t offset = 0;
};

// Hands out the next piece and moves the offset; once all is given it returns 0, which curl takes
// as the end of the body. The source only views its bytes, so they must outlive the request.
size_t giveBody(char* buffer, size_t size, size_t count, void* context) {
  auto* source = static_cast<Source*>(context);
  size_t n = std::min(size * count, source->bytes.size() - source->offset);
  std::memcpy(buffer, source->bytes.data() + source->offset, n);
  source->offset += n;
  return n;
}

// A failed write to disk also arrives as CURLE_WRITE_ERROR and reads as tooLarge here, which is
// why download looks at the sink's errno first.
std::optional<SyncServerError> transportError(CURLcode code) {
  switch (code) {
    case CURLE_OK: return std::nullopt;
    case CURLE_WRITE_ERROR: return SyncServerError::tooLarge;  // the sink refused: over its limit
    case CURLE_FILESIZE_EXCEEDED: return SyncServerError::tooLarge;
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return SyncServerError::badAnswer;
    default: return SyncServerError::unreachable;
  }
}

std::optional<SyncServerError> statusError(long status) {
  if (status >= 200 && status < 300) return std::nullopt;
  if (status == 401 || status == 403) return SyncServerError::noAccount;
  if (status == 404 || status == 410) return SyncServerError::notFound;
  if (status == 409) return SyncServerError::notFound;  // a missing parent folder
  // A condition sent by write didn't hold.
  if (status == 412) return SyncServerError::changed;
  if (status == 507) return SyncServerError::storageFull;
  if (status == 429 || status >= 500) return SyncServerError::unreachable;
  return SyncServerError::badAnswer;  // redirects and the rest
}

bool isLoopbackHost(const QString& host) {
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// Escapes each part between slashes by itself, since escaping the whole would turn the slashes
// into %2F. "a b/c" becomes "a%20b/c", and "a/" keeps its slash because the last, empty part is
// passed through as well.
std::string escapedPath(const std::string& path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    QByteArray part = QUrl::toPercentEncoding(QString::fromUtf8(path.data() + start, int(end - start)));
    out.append(part.constData(), size_t(part.size()));
    if (end < path.size()) out += '/';
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string_view message(SyncServerError error) {
  switch (error) {
    case SyncServerError::noAccount: return "The sync server didn't accept the user name or password.";
    case SyncServerError::unreachable: return "The sync server can't be reached.";
    case SyncServerError::storageFull: return "The sync server's storage is full.";
    case SyncServerError::zoneNotFound: return "The Pictrove folder on the sync server is gone.";
    case SyncServerError::changed: return "The file on the sync server changed meanwhile.";
    case SyncServerError::notFound: return "The file isn't on the sync server.";
    case SyncServerError::badAnswer: return "The sync server gave an answer Pictrove doesn't understand.";
    case SyncServerError::tooLarge: return "The sync server sent more than expected.";
    case SyncServerError::notSet:
      return "The sync server's address must start with https:// (http:// only for this computer).";
  }
  return {};
}

// One request on the shared handle.
struct WebDavServer::Request {
  CURL* curl;
  const std::atomic<bool>& cancelled;
  curl_slist* headers = nullptr;
  std::string tag;
  long status = 0;

  // The reset clears what the previous request set, such as its method, body callbacks and longer
  // timeout, but keeps the open connection for reuse. curl is given the addresses of `tag` and the
  // cancel flag, so a Request must stay where it was built until perform returns.
  Request(CURL* handle, const std::string& url, const char* method, const std::atomic<bool>& cancelled)
      : curl(handle), cancelled(cancelled) {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect isn't followed, so the account's password goes to no other address; its 3xx
    // status ends as badAnswer.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, requestTimeoutSeconds);
    // curl calls the progress function, and so notices a cancel, only with this set to 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, takeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &tag);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeBody);
  }
  // curl uses the header list without copying it, so it is freed only after the request is over.
  ~Request() { curl_slist_free_all(headers); }

  void header(const std::string& line) { headers = curl_slist_append(headers, line.c_str()); }

  std::optional<SyncServerError> perform(const WebDavAccount& account, Sink& sink) {
    // A cancel that came before the start sends nothing and looks the same to the caller as one
    // during the transfer.
    if (cancelled.load()) return SyncServerError::unreachable;
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, account.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl);
    // Stays 0 when no answer came. makeFolder and list read it after perform, as some statuses
    // mean something special to them.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (sink.overLimit) return SyncServerError::tooLarge;
    if (code == CURLE_OK) return statusError(status);
    // An error status whose body was refused still reads as its status.
    if (status >= 300 && code == CURLE_WRITE_ERROR) return statusError(status);
    return transportError(code);
  }
};

WebDavServer::WebDavServer(WebDavAccount account)
    : account_(std::move(account)), usable_(acceptsAddress(account_.address)) {
  // curl's global setup must run once per process; a static local does that even when several
  // threads build their first server together.
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  curl_ = initialised ? curl_easy_init() : nullptr;
  // Paths are appended directly to the address, so it has to end in a slash.
  if (!account_.address.empty() && account_.address.back() != '/') account_.address += '/';
}

WebDavServer::~WebDavServer() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Takes https for any host and http only for this computer, where the password doesn't cross a
// network in the clear. A user name in the address is refused, as are a query and a fragment,
// behind which an appended path would no longer be part of the path.
bool WebDavServer::acceptsAddress(const std::string& address) {
  QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

std::string WebDavServer::url(const std::string& path, bool folder) const {
  std::string out = account_.address + escapedPath(path);
  if (folder && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::optional<SyncServerError> WebDavServer::makeFolder(const std::string& path) {
  if (!usable_ || !curl_) return SyncServerError::notSet;
  Request request(static_cast<CURL*>(curl_), url(path, true), "MKCOL", *cancelled_);
  Sink sink{nullptr, -1, 1 << 20};
  auto error = request.perform(account_, sink);
  if (request.status == 405) return std::nullopt;  // already there
  return error;
}

// Fills `tags` with the names of the files in the folder and their ETags, leaving out subfolders
// and the folder itself. After an error it is empty, so no half-read listing is left in it.
std::optional<SyncServerError> WebDavServer::list(const std::string& folder,
                                                  std::map<std::string, std::string>& tags) {
  tags.clear();
  if (!usable_ || !curl_) return SyncServerError::notSet;
  std::string target = url(folder, true);
  Request request(static_cast<CURL*>(curl_), target, "PROPFIND", *cancelled_);
  static constexpr std::string_view query =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/><D:resourcetype/></D:prop></D:propfind>";
  Source source{query};
  // Asks for the folder and its direct children, not the whole tree below.
  request.header("Depth: 1");
  request.header("Content-Type: application/xml; charset=utf-8");
  // An empty value removes the Expect header curl may add by itself, which would have it wait for
  // the server's go-ahead before sending the body.
  request.header("Expect:");
  // Makes curl send a body from giveBody; the method stays PROPFIND because it was set as a custom
  // request.
  curl_easy_setopt(request.curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(request.curl, CURLOPT_READFUNCTION, giveBody);
  curl_easy_setopt(request.curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(request.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(query.size()));
  std::string body;
  Sink sink{&body, -1, std::int64_t(listingLimit)};
  if (auto error = request.perform(account_, sink)) return error;
  // Another success status, such as a plain 200, doesn't carry the multi-status answer parsed
  // below.
  if (request.status != 207) return SyncServerError::badAnswer;

  QString base = QUrl(QString::fromStdString(target)).path();
  // The reader works on the bytes of `body` without a copy, so `body` must stay unchanged until
  // parsing is done.
  QXmlStreamReader xml(QByteArray::fromRawData(body.data(), int(body.size())));
  bool sawSelf = false;
  QString href, tag;
  bool collection = false, inResponse = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.namespaceUri() == QLatin1String("DAV:")) {
      auto name = xml.name();
      if (name == QLatin1String("response")) {
        inResponse = true;
        href.clear();
        tag.clear();
        collection = false;
      } else if (inResponse && name == QLatin1String("href")) {
        href = xml.readElementText();
      } else if (inResponse && name == QLatin1String("getetag")) {
        tag = xml.readElementText().trimmed();
      } else if (inResponse && name == QLatin1String("collection")) {
        collection = true;
      }
    } else if (xml.isEndElement() && xml.namespaceUri() == QLatin1String("DAV:") &&
               xml.name() == QLatin1String("response")) {
      inResponse = false;
      QString path = QUrl(href).path();  // a full URL or a path; decoded
      // Servers may name the folder with or without its last slash; adding it lets both forms
      // match `base`.
      QString folderPath = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
      if (folderPath == base) {
        sawSelf = true;
        continue;
      }
      if (collection || path.endsWith(QLatin1Char('/'))) continue;
      // "/dav/records/a%20b.json" was decoded above and gives the name "a b.json".
      QString name = path.section(QLatin1Char('/'), -1);
      if (name.isEmpty() || !folderPath.startsWith(base)) continue;
      tags[name.toStdString()] = tag.toStdString();
    }
  }
  // The folder has to appear in its own listing. Without this check, an answer whose paths don't
  // fit `base` would pass for an empty folder.
  if (xml.hasError() || !sawSelf) {
    tags.clear();
    return SyncServerError::badAnswer;
  }
  return std::nullopt;
}

std::optional<SyncServerError> WebDavServer::read(const std::string& path, std::size_t limit, std::string& body,
                                                  std::string& tag) {
  body.clear();
  tag.clear();
  if (!usable_ || !curl_) return SyncServerError::notSet;
  Request request(static_cast<CURL*>(curl_), url(path, false), "GET", *cancelled_);
  Sink sink{&body, -1, std::int64_t(limit)};
  auto error = request.perform(account_, sink);
  if (error) {
    // The sink may already hold part of the file or the text of an error page.
    body.clear();
    return error;
  }
  tag = request.tag;
  return std::nullopt;
}

// Writes the file straight to `to` and leaves it there only when it arrived whole and reached the
// disk; after a failed transfer or write it is removed. An error page is written to it too, but
// its status counts as an error and so removes it.
std::optional<DownloadFailure> WebDavServer::download(const std::string& path, std::int64_t limit,
                                                      const std::filesystem::path& to) {
  if (!usable_ || !curl_) return SyncServerError::notSet;
  if (cancelled_->load()) return SyncServerError::unreachable;
  std::error_code ignored;
  // O_EXCL below fails on an existing file, so an earlier one has to go first. What is then opened
  // is a new file, not a link or a file someone else made.
  std::filesystem::remove(to, ignored);
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return syncFileError(errno);
  Request request(static_cast<CURL*>(curl_), url(path, false), "GET", *cancelled_);
  // Refuses a file whose announced length is too big before its body comes; the sink's limit
  // catches one that announces none.
  curl_easy_setopt(request.curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
  curl_easy_setopt(request.curl, CURLOPT_TIMEOUT, transferTimeoutSeconds);
  Sink sink{nullptr, fd, limit};
  std::optional<DownloadFailure> failure;
  auto error = request.perform(account_, sink);
  if (sink.failed) failure = syncFileError(sink.failed);
  else if (error) failure = *error;
  // A full or failing disk may show only now, after each write seemed to succeed.
  if (!failure && ::fsync(fd) != 0) failure = syncFileError(errno);
  // On Linux the descriptor is gone even when close is interrupted, so EINTR is no failure and
  // close isn't repeated.
  if (::close(fd) != 0 && !failure && errno != EINTR) failure = syncFileError(errno);
  if (failure) std::filesystem::remove(to, ignored);
  return failure;
}

// With ifMatch the server replaces the file only if it still has that tag; with ifNoneMatch it
// stores it only if there is none yet. Otherwise it answers 412, which comes back as changed. On
// success `tag` is the new ETag, or empty when the server sent none.
std::optional<SyncServerError> WebDavServer::write(const std::string& path, std::string_view body,
                                                   const WriteCondition& condition, std::string& tag) {
  tag.clear();
  if (!usable_ || !curl_) return SyncServerError::notSet;
  Request request(static_cast<CURL*>(curl_), url(path, false), "PUT", *cancelled_);
  Source source{body};
  curl_easy_setopt(request.curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(request.curl, CURLOPT_READFUNCTION, giveBody);
  curl_easy_setopt(request.curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(request.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
  request.header("Content-Type: application/json");
  request.header("Expect:");
  if (condition.ifMatch) request.header("If-Match: " + *condition.ifMatch);
  if (condition.ifNoneMatch) request.header("If-None-Match: *");
  Sink sink{nullptr, -1, 1 << 20};
  if (auto error = request.perform(account_, sink)) return error;
  tag = request.tag;
  return std::nullopt;
}

std::optional<SyncServerError> WebDavServer::upload(const std::string& path, const std::filesystem::path& file) {
  if (!usable_ || !curl_) return SyncServerError::notSet;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SyncServerError::notFound;
  FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    return SyncServerError::notFound;
  }
  std::error_code sizeError;
  auto size = std::filesystem::file_size(file, sizeError);
  Request request(static_cast<CURL*>(curl_), url(path, false), "PUT", *cancelled_);
  curl_easy_setopt(request.curl, CURLOPT_TIMEOUT, transferTimeoutSeconds);
  curl_easy_setopt(request.curl, CURLOPT_UPLOAD, 1L);
  // No read function is set, so curl's default one reads from this FILE; the reset in Request has
  // removed a giveBody left by an earlier request.
  curl_easy_setopt(request.curl, CURLOPT_READDATA, stream);
  if (!sizeError) curl_easy_setopt(request.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
  request.header("Content-Type: application/octet-stream");
  request.header("Expect:");
  Sink sink{nullptr, -1, 1 << 20};
  auto error = request.perform(account_, sink);
  // Closes `fd` as well, which belongs to the stream since fdopen.
  std::fclose(stream);
  return error;
}

// A curl handle may be used by only one thread at a time, so parallel transfers each need a
// connection. The flag is shared, so cancel on one of them stops them all.
std::unique_ptr<SyncServer> WebDavServer::connection() const {
  auto connection = std::make_unique<WebDavServer>(account_);
  connection->cancelled_ = cancelled_;
  return connection;
}

// May be called from another thread while a request runs: that request ends at curl's next
// progress call, and later ones end before they are sent.
void WebDavServer::cancel() { cancelled_->store(true); }

// Deletes whatever version is there, as no condition is sent. A file already gone comes back as
// notFound, which the caller has to judge.
std::optional<SyncServerError> WebDavServer::remove(const std::string& path) {
  if (!usable_ || !curl_) return SyncServerError::notSet;
  Request request(static_cast<CURL*>(curl_), url(path, false), "DELETE", *cancelled_);
  Sink sink{nullptr, -1, 1 << 20};
  return request.perform(account_, sink);
}

}  // namespace pictrove
