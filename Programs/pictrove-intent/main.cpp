// pictrove-intent <Method>: what the desktop's own key bindings run for a
// capture shortcut. One call of the intent's method on the session bus to
// the running Pictrove, which answers once its flow has ended; a press costs
// this small program's start, not the application's. With no Pictrove
// holding its bus name, Pictrove itself is started in this process to do it.
#include <dbus/dbus.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Intents/AppIntent.h"
#include "Intents/DesktopShortcut.h"
#include "Intents/IntentHandOffText.h"

namespace {

// The running instance's name and object (Platform/Linux/SingleInstance/DBusSingleInstance).
constexpr const char* busName = "dev.lumvik.Pictrove";
constexpr const char* objectPath = "/dev/lumvik/Pictrove";

// A test build waits less.
#ifdef PICTROVE_INTENT_WAIT_MS
constexpr int waitMilliseconds = PICTROVE_INTENT_WAIT_MS;
#else
constexpr int waitMilliseconds = pictrove::IntentHandOff::waitMilliseconds;
#endif

// What a program that holds the name without being Pictrove answers.
bool isNotPictrove(const DBusError& error) {
  return dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_METHOD) ||
         dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_OBJECT) ||
         dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_INTERFACE);
}

bool isUnanswered(const DBusError& error) {
  return dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT) ||
         dbus_error_has_name(&error, DBUS_ERROR_TIMED_OUT);
}

// The application beside the folder this program is in.
std::string application() {
  char self[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  std::string path(self, std::size_t(length));
  path.erase(path.rfind('/'));  // this program's folder, Helpers
  return path.substr(0, path.rfind('/') + 1) + "Pictrove";
}

// Becomes Pictrove, which performs the intent itself (or says why not); a
// shortcut's action (no `method`) waits for the next press once it runs.
int startApplication(const char* method) {
  const std::string path = application();
  if (method == nullptr) ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
  else ::execl(path.c_str(), path.c_str(), "--intent", method, static_cast<char*>(nullptr));
  std::fprintf(stderr, "Pictrove couldn't be started from %s (%s).\n", path.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const pictrove::AppIntent* intent = argc == 2 ? pictrove::AppIntents::named(argv[1]) : nullptr;
  // "--shortcut <action>": a shortcut the launcher has no action for.
  pictrove::HotkeyAction shortcut{};
  const bool isShortcut = argc == 3 && std::strcmp(argv[1], pictrove::DesktopShortcut::shortcutOption) == 0 &&
                          pictrove::fromString(argv[2], shortcut);
  // "--action <id>": a catalogue action's own shortcut; the running Pictrove
  // knows which ids have one.
  const bool isAction = argc == 3 && std::strcmp(argv[1], pictrove::DesktopShortcut::actionOption) == 0 &&
                        pictrove::DesktopShortcut::isActionWord(argv[2]);
  const bool takesName = isShortcut || isAction;
  if (!takesName && (intent == nullptr || intent->takesValue())) {
    std::string names;
    for (const pictrove::AppIntent& known : pictrove::AppIntents::all())
      if (!known.takesValue()) names += (names.empty() ? "" : ", ") + std::string(known.method);
    std::fprintf(stderr, "pictrove-intent takes one of: %s; or %s and a shortcut's name; or %s and an action's id.\n",
                 names.c_str(), pictrove::DesktopShortcut::shortcutOption, pictrove::DesktopShortcut::actionOption);
    return 2;
  }
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  // Without a bus, Pictrove itself says what it can do.
  if (bus == nullptr) {
    dbus_error_free(&error);
    return startApplication(takesName ? nullptr : argv[1]);
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  const std::string interface(pictrove::AppIntents::interfaceName);
  const std::string method(isShortcut ? pictrove::DesktopShortcut::shortcutMethod
                            : isAction ? pictrove::DesktopShortcut::actionMethod
                                       : intent->method);
  DBusMessage* call = dbus_message_new_method_call(busName, objectPath, interface.c_str(), method.c_str());
  if (takesName) {
    const char* name = argv[2];
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  }
  // Nothing running: the application starts in this process, as the
  // launcher's action starts it, rather than however the bus would.
  dbus_message_set_auto_start(call, FALSE);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, waitMilliseconds, &error);
  dbus_message_unref(call);
  int status = 0;
  if (reply != nullptr) {
    dbus_message_unref(reply);
  } else if (dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
             dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return startApplication(takesName ? nullptr : argv[1]);
  } else if (isUnanswered(error)) {
    std::fprintf(stderr, "%s\n", pictrove::IntentHandOff::unanswered(waitMilliseconds).c_str());
    status = 1;
  } else if (isNotPictrove(error)) {
    std::fprintf(stderr, "%s\n", std::string(pictrove::IntentHandOff::notPictrove).c_str());
    status = 1;
  } else {
    std::fprintf(stderr, "%s\n", error.message != nullptr ? error.message : "Pictrove didn't answer.");
    status = 1;
  }
  dbus_error_free(&error);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return status;
}
