/*
 * Finds which wallpaper setting belongs to the running desktop and reads it, then, as a separate
 * step, turns a stored picture name into a file on disk. `current` picks one of three readers by
 * desktop name: GSettings for GNOME, a D-Bus call for Xfce, a configuration file for Plasma. The
 * readers only fetch raw settings; their interpretation is left to `DesktopWallpapers`. A setting
 * that can't be read ends in an empty result, without saying why. Nothing is kept between calls,
 * so each call reads the settings afresh.
 */
#include "Platform/Linux/DesktopSettings/DesktopWallpaperReader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QUrl>

#include "Platform/Linux/DesktopSettings/GnomeSettings.h"

namespace pictrove::DesktopWallpaperReader {

namespace {

// Xfconf may be slow to answer; the cover is made as the recording starts.
constexpr int xfconfTimeoutMilliseconds = 500;

std::optional<DesktopWallpaper> gnome() {
  auto scheme = GnomeSettings::text("org.gnome.desktop.interface", "color-scheme");
  // An unreadable scheme is passed on as empty text, so the key choice is still made in one place.
  std::string key(DesktopWallpapers::gnomePictureKey(scheme.value_or("")));
  auto picture = GnomeSettings::text("org.gnome.desktop.background", key.c_str());
  // Without a dark picture GNOME shows the light one.
  if ((!picture || picture->empty()) && key != "picture-uri")
    picture = GnomeSettings::text("org.gnome.desktop.background", "picture-uri");
  auto option = GnomeSettings::text("org.gnome.desktop.background", "picture-options");
  // Both halves are needed: a picture without its placement option is dropped rather than shown
  // with a guessed placement.
  if (!picture || picture->empty() || !option) return std::nullopt;
  auto placement = DesktopWallpapers::gnomePlacement(*option);
  if (!placement) return std::nullopt;
  return DesktopWallpaper{*picture, *placement};
}

std::string text(const QVariant& value) {
  // D-Bus wraps property values in variants, possibly nested, so unwrapping recurses until a plain
  // value is left.
  if (value.canConvert<QDBusVariant>()) return text(value.value<QDBusVariant>().variant());
  switch (value.typeId()) {
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    // Numbers become decimal text, so a property holding the integer 5 arrives in the map as "5".
    // Types not listed here, such as booleans or arrays, become empty text, though their key stays
    // in the map.
    case QMetaType::ULongLong: return std::to_string(value.toLongLong());
    default: return {};
  }
}

std::optional<DesktopWallpaper> xfce() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = QStringLiteral("org.xfce.Xfconf");
  // Only a running xfconf: the bus would otherwise start one for us.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value())
    return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/xfce/Xfconf"), service,
                                                     QStringLiteral("GetAllProperties"));
  call << QStringLiteral("xfce4-desktop") << QStringLiteral("/backdrop");
  // This blocks the calling thread until the answer or the timeout; a timeout comes back as an
  // error message, which the next line turns into no wallpaper.
  QDBusMessage reply = bus.call(call, QDBus::Block, xfconfTimeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  std::map<std::string, std::string> properties;
  const QVariantMap map = qdbus_cast<QVariantMap>(reply.arguments().front());
  for (auto it = map.begin(); it != map.end(); ++it) properties[it.key().toStdString()] = text(it.value());
  return DesktopWallpapers::xfce(properties);
}

std::optional<DesktopWallpaper> plasma(const Environment& environment) {
  std::filesystem::path config;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and HOME is tried
  // instead.
  if (auto folder = environment("XDG_CONFIG_HOME"); folder && folder->front() == '/') config = *folder;
  else if (auto home = environment("HOME"); home && home->front() == '/') config = std::filesystem::path(*home) / ".config";
  else return std::nullopt;
  std::ifstream in(config / "plasma-org.kde.plasma.desktop-appletsrc", std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return DesktopWallpapers::plasma(contents.str());
}

// "3840x2160.png" as its pixel count; 0 for other names.
long long pixels(const std::string& stem) {
  std::size_t x = stem.find('x');
  if (x == std::string::npos) return 0;
  try {
    // "3840x2160" splits at index 4 and gives 3840 * 2160 = 8294400. `stoll` stops at the first
    // character that isn't a digit, so "1920x1080-dark" still counts as 2073600. A name such as
    // "xfce" has no number before its x; `stoll` throws and the catch makes it 0.
    return std::stoll(stem.substr(0, x)) * std::stoll(stem.substr(x + 1));
  } catch (...) {
    return 0;
  }
}

}  // namespace

// The order matters for a session that carries several names: the first match decides, and an
// empty answer from its reader does not fall through to the next desktop.
std::optional<DesktopWallpaper> current(const DesktopNames& desktop, const Environment& environment) {
  // Only the running desktop's: GNOME's settings name a picture (its default)
  // wherever they are installed, which another desktop never showed.
  if (desktop.has("XFCE")) return xfce();
  if (desktop.has("KDE")) return plasma(environment);
  if (desktop.has("GNOME") || desktop.has("Unity")) return gnome();
  return std::nullopt;
}

std::optional<std::filesystem::path> pictureFile(const std::string& stored) {
  std::filesystem::path file;
  if (stored.starts_with("file:")) {
    QUrl url(QString::fromStdString(stored));
    if (!url.isLocalFile()) return std::nullopt;
    file = url.toLocalFile().toStdString();
  } else if (stored.starts_with('/')) {
    file = stored;
  } else {
    return std::nullopt;
  }
  std::error_code error;
  // A path that doesn't exist is not a directory either, so it is returned as it stands; the
  // caller can't take a result as proof that the file is there.
  if (!std::filesystem::is_directory(file, error)) return file;
  // A wallpaper package: contents/images/<width>x<height>.<ext>.
  std::optional<std::filesystem::path> largest;
  // Starting below zero lets an image whose name gives no size (count 0) still be chosen when
  // nothing better exists. Among equal counts the first one listed stays.
  long long most = -1;
  // The error code overloads keep a missing or unreadable folder from throwing: the loop ends, and
  // the result is the largest image seen so far, or none.
  for (std::filesystem::directory_iterator it(file / "contents" / "images", error), end; !error && it != end;
       it.increment(error)) {
    long long count = pixels(it->path().stem().string());
    if (count > most) most = count, largest = it->path();
  }
  return largest;
}

}  // namespace pictrove::DesktopWallpaperReader
