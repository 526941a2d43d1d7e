// pictrove-elements: reads other programs' elements on the accessibility bus
// for the application, which starts it. Requests come one JSON object a line
// on standard input, answers go the same way on standard output; it ends at
// the end of its input.
//
// libatspi dispatches its connections on GLib's default main context, so this
// program's one thread runs that context between requests, and answers each
// request outside any dispatch: the library's calls read their own replies
// and dispatch what came with them only when no main loop is running.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Platform/Linux/Accessibility/AccessibilityElementsWire.h"
#include "Platform/Linux/Accessibility/AtspiAccessibilityElements.h"

namespace {

bool writeAll(const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    ssize_t n = ::write(1, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  pictrove::AtspiAccessibilityElements elements;
  bool readable = false;
  g_unix_fd_add(
      0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_CONTINUE;
      },
      &readable);
  std::string buffer;
  while (true) {
    g_main_context_iteration(nullptr, TRUE);
    if (!readable) continue;
    readable = false;
    char chunk[4096];
    ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
      std::optional<pictrove::Json> answer =
          pictrove::AccessibilityElementsWire::answer(elements, std::string_view(buffer).substr(0, end));
      buffer.erase(0, end + 1);
      // A line that is no request gets an empty answer, so the asker is never left waiting.
      if (!writeAll(pictrove::AccessibilityElementsWire::line(answer ? *answer : pictrove::Json::object()))) return 0;
    }
    // Requests are short; more than this without a line end is no asker of ours.
    if (buffer.size() > 1024 * 1024) return 1;
  }
}
