// Keys and the pointer on a GNOME desktop for tests, through Mutter's own
// remote desktop interface (the portal's would show a dialog). It gives the
// seat a keyboard and a pointer for as long as it runs, which a headless
// GNOME Shell otherwise has none of, and reads one command a line:
//
//   PictroveMutterInput Meta-0 Meta-1      the outputs the pointer may go to
//   keys Control_L+Shift_L+3 Return        chords, one after another
//   drag Meta-1 X1 Y1 X2 Y2                left button held from one point to the other
//   click Meta-1 X Y                       a left click
//
// Points are in the output's own pixels. Each command is answered "ok" or
// "error: <why>"; it ends at the end of its input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

const QString rdService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString scService = QStringLiteral("org.gnome.Mutter.ScreenCast");
constexpr int leftButton = 0x110;  // BTN_LEFT

struct Failure {
  QString why;
};

std::uint32_t keysym(const QString& name) {
  static const std::map<QString, std::uint32_t> named{
      {"Control_L", 0xffe3}, {"Shift_L", 0xffe1}, {"Alt_L", 0xffe9}, {"Super_L", 0xffeb}, {"Return", 0xff0d},
      {"Escape", 0xff1b},    {"Tab", 0xff09},     {"space", 0x20},   {"Left", 0xff51},    {"Right", 0xff53},
      {"Up", 0xff52},        {"Down", 0xff54},    {"BackSpace", 0xff08}};
  if (auto it = named.find(name); it != named.end()) return it->second;
  if (name.size() == 1 && name[0].unicode() < 0x80) return name[0].toLower().unicode();
  int f = name.startsWith('F') ? name.mid(1).toInt() : 0;
  if (f >= 1 && f <= 12) return 0xffbe + f - 1;
  throw Failure{"no key called " + name};
}

void check(const QDBusMessage& reply, const QString& what) {
  if (reply.type() == QDBusMessage::ErrorMessage) throw Failure{what + ": " + reply.errorMessage()};
}

void pause(int ms) { QThread::msleep(ms); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  try {
    QDBusInterface desktop(rdService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), rdService, bus);
    QDBusReply<QDBusObjectPath> created = desktop.call(QStringLiteral("CreateSession"));
    if (!created.isValid()) throw Failure{"CreateSession: " + created.error().message()};
    QDBusInterface session(rdService, created.value().path(), rdService + QStringLiteral(".Session"), bus);
    const QString sessionId = session.property("SessionId").toString();

    // Absolute points need a stream of the output they lie on, made before the start.
    std::map<QString, QString> streams;
    QDBusInterface screencast(scService, QStringLiteral("/org/gnome/Mutter/ScreenCast"), scService, bus);
    QDBusReply<QDBusObjectPath> cast =
        screencast.call(QStringLiteral("CreateSession"), QVariantMap{{"remote-desktop-session-id", sessionId}});
    if (!cast.isValid()) throw Failure{"ScreenCast.CreateSession: " + cast.error().message()};
    QDBusInterface castSession(scService, cast.value().path(), scService + QStringLiteral(".Session"), bus);
    for (const QString& output : application.arguments().mid(1)) {
      QDBusReply<QDBusObjectPath> recorded = castSession.call(QStringLiteral("RecordMonitor"), output, QVariantMap{});
      if (!recorded.isValid()) throw Failure{"RecordMonitor " + output + ": " + recorded.error().message()};
      streams[output] = recorded.value().path();
    }
    check(session.call(QStringLiteral("Start")), "Start");
    pause(200);
    auto key = [&](std::uint32_t sym, bool down) {
      check(session.call(QStringLiteral("NotifyKeyboardKeysym"), sym, down), "NotifyKeyboardKeysym");
    };
    // Mutter drops the first event after the start: a Shift tap goes first.
    key(0xffe1, true);
    key(0xffe1, false);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
      QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
      if (words.isEmpty()) continue;
      try {
        const QString verb = words.takeFirst();
        if (verb == "keys") {
          for (const QString& chord : words) {
            std::vector<std::uint32_t> keys;
            for (const QString& name : chord.split('+')) keys.push_back(keysym(name));
            for (std::uint32_t k : keys) key(k, true);
            pause(30);
            for (auto it = keys.rbegin(); it != keys.rend(); ++it) key(*it, false);
            pause(80);
          }
        } else if (verb == "drag" || verb == "click" || verb == "move") {
          if (words.isEmpty() || !streams.count(words.front())) throw Failure{"which output?"};
          QString stream = streams[words.takeFirst()];
          QList<double> at;
          for (const QString& w : words) at.append(w.toDouble());
          if ((verb == "drag" && at.size() != 4) || (verb != "drag" && at.size() != 2))
            throw Failure{"wrong number of points"};
          auto move = [&](double x, double y) {
            check(session.call(QStringLiteral("NotifyPointerMotionAbsolute"), stream, x, y),
                  "NotifyPointerMotionAbsolute");
            pause(40);
          };
          auto button = [&](bool down) {
            check(session.call(QStringLiteral("NotifyPointerButton"), leftButton, down), "NotifyPointerButton");
            pause(60);
          };
          move(at[0], at[1]);
          if (verb == "move") {
            std::printf("ok\n");
            std::fflush(stdout);
            continue;
          }
          button(true);
          // In steps, as a hand moves, so that the picker sees a drag.
          if (verb == "drag")
            for (int step = 1; step <= 10; ++step)
              move(at[0] + (at[2] - at[0]) * step / 10, at[1] + (at[3] - at[1]) * step / 10);
          button(false);
        } else {
          throw Failure{"no command " + verb};
        }
        std::printf("ok\n");
      } catch (const Failure& failure) {
        std::printf("error: %s\n", failure.why.toUtf8().constData());
      }
      std::fflush(stdout);
    }
    session.call(QStringLiteral("Stop"));
  } catch (const Failure& failure) {
    std::fprintf(stderr, "PictroveMutterInput: %s\n", failure.why.toUtf8().constData());
    return 1;
  }
  return 0;
}
