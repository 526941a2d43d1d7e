// notify-send's options, read by GLib's GOptionContext as notify-send reads
// them: prints what it made of its arguments as one JSON object, or
// {"error": ...} where it refused them.
#include <glib.h>

#include <cstdio>
#include <string>

namespace {

std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character in the test against 0x20.
    const auto u = static_cast<unsigned char>(*c);
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  gchar* app = nullptr;
  gchar* icon = nullptr;
  gboolean transient = FALSE;
  gchar** operands = nullptr;
  GOptionEntry entries[] = {
      {"app-name", 'a', 0, G_OPTION_ARG_STRING, &app, "", ""},
      {"icon", 'i', 0, G_OPTION_ARG_STRING, &icon, "", ""},
      {"transient", 'e', 0, G_OPTION_ARG_NONE, &transient, "", nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_STRING_ARRAY, &operands, nullptr, nullptr},
      {},
  };
  GOptionContext* context = g_option_context_new(nullptr);
  g_option_context_add_main_entries(context, entries, nullptr);
  GError* error = nullptr;
  if (!g_option_context_parse(context, &argc, &argv, &error)) {
    std::printf("{\"error\":%s}", quoted(error->message).c_str());
    g_error_free(error);
    g_option_context_free(context);
    // A refusal shows only in the JSON, as the exit status is 0 either way.
    return 0;
  }
  std::string out = std::string("{\"flags\":[") + (transient ? "\"transient\"" : "") + "],\"operands\":[";
  // Without operands GLib leaves the pointer null, and the list is printed as [].
  for (int i = 0; operands != nullptr && operands[i] != nullptr; ++i) out += (i > 0 ? "," : "") + quoted(operands[i]);
  out += "]";
  // A missing option leaves its key out, while an empty value is printed as "".
  if (app != nullptr) out += ",\"app\":" + quoted(app);
  if (icon != nullptr) out += ",\"icon\":" + quoted(icon);
  std::fputs((out + "}").c_str(), stdout);
  g_free(app);
  g_free(icon);
  g_strfreev(operands);
  g_option_context_free(context);
  return 0;
}
