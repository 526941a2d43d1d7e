// How GNOME Shell finds the application of a window: GLib's lookup of the
// launcher entry named after the window's app id, through the XDG data
// folders. Prints the entry's name, its icon and the file it was read from,
// one a line; exits 1 when there is none.
#include <gio/gdesktopappinfo.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  GDesktopAppInfo* info = g_desktop_app_info_new(argv[1]);
  if (info == nullptr) return 1;
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
  gchar* iconName = icon != nullptr ? g_icon_to_string(icon) : nullptr;
  std::printf("%s\n%s\n%s\n", g_app_info_get_name(G_APP_INFO(info)), iconName != nullptr ? iconName : "",
              g_desktop_app_info_get_filename(info));
  g_free(iconName);
  g_object_unref(info);
  return 0;
}
