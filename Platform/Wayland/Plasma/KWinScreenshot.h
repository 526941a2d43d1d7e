#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of KDE Plasma.
// Stills from KWin's own screenshot service (org.kde.KWin.ScreenShot2), the
// one Plasma's own tools use: an output, the active window or a window by
// KWin's id, with or without the pointer, and no dialog. KWin grants it only
// to a program whose installed launcher entry names the interface
// (X-KDE-DBUS-Restricted-Interfaces). It answers with the picture's size and
// pixel format and writes the pixels into a pipe of ours, read off the GUI
// thread.
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <string>

namespace pictrove {

class KWinScreenshot final : public QObject {
 public:
  enum class Outcome {
    taken,
    refused,    // KWin doesn't grant its service to this program
    absent,     // no KWin, or one without the service
    cancelled,  // KWin's own pick was cancelled
    noWindow,   // no window of that id
    failed,     // anything else: `problem` says what
  };
  struct Result {
    Outcome outcome = Outcome::failed;
    QImage image;  // 8-bit ARGB, or RGB where KWin's has no alpha
    std::string problem;
  };
  using Done = std::function<void(Result)>;

  explicit KWinScreenshot(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  // The output of that name (Qt's name for the screen) at its own pixels.
  void screen(const QString& output, bool pointer, Done done);
  // The window KWin has active, with its frame where `decoration`.
  void activeWindow(bool pointer, bool decoration, Done done);
  // The window KWin knows by `handle` (its internal id, "{…}").
  void window(const QString& handle, bool pointer, bool decoration, Done done);

  // Whether KWin grants its service, asked without taking a picture: taken
  // where it does.
  void ask(std::function<void(Outcome)> done);

  // The raw pixels KWin wrote, as its answer described them; a null image
  // when the answer and the bytes don't make one. Made for a worker thread.
  static QImage picture(const QVariantMap& answer, const QByteArray& bytes);

 private:
  void capture(const QString& method, QVariantList arguments, const QVariantMap& options, Done done);

  QDBusConnection bus_;
};

}  // namespace pictrove
