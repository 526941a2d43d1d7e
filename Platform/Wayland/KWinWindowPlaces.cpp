#include "Platform/Wayland/KWinWindowPlaces.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWindow>

namespace pictrove {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString placesPath = QStringLiteral("/dev/lumvik/Pictrove/WindowPlaces");
// Between a kept window's title and its number.
constexpr const char* keptMark = " #";

QJsonArray rectJson(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QDBusMessage scripting(const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, method);
  call.setArguments(arguments);
  return call;
}

}  // namespace

KWinWindowPlaces::KWinWindowPlaces(QString script) : script_(std::move(script)) {}

KWinWindowPlaces::~KWinWindowPlaces() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(placesPath);
  // Not waited for: a copy left behind only asks a name that no longer answers.
  if (!loadedName_.isEmpty()) bus.send(scripting(QStringLiteral("unloadScript"), {loadedName_}));
}

void KWinWindowPlaces::start() {
  if (!QDBusConnection::sessionBus().registerObject(placesPath, this, QDBusConnection::ExportScriptableSlots)) return;
  reload();
}

void KWinWindowPlaces::keep(QWindow& window, const QRect& frame) {
  auto it = kept_.find(&window);
  if (it == kept_.end()) {
    // KWin tells windows of the same title apart by a suffix of its own;
    // ours also tells the script, before it has heard of a window, that the
    // window is one to keep.
    Kept kept{&window, window.title() + QString::fromUtf8(keptMark) + QString::number(++serial_), {}, {}};
    window.setTitle(kept.caption);
    connect(&window, &QObject::destroyed, this, [this, key = &window] { kept_.erase(key); });
    it = kept_.emplace(&window, std::move(kept)).first;
  }
  Kept& kept = it->second;
  if (kept.frame == frame) return;
  kept.frame = frame;
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  kept.area = screen != nullptr ? screen->availableGeometry() : frame;
  // A window not shown yet is asked for when KWin sees it.
  if (window.isVisible()) reload();
}

QString KWinWindowPlaces::Places() {
  // Anyone on the bus may ask; only KWin's asking shows the script runs.
  if (calledFromDBus() && !kwin_.isEmpty() && message().service() == kwin_) asked_ = true;
  QJsonArray windows;
  for (const auto& [key, kept] : kept_) {
    if (!kept.window || kept.frame.isEmpty()) continue;
    windows.append(QJsonObject{{"caption", kept.caption}, {"frame", rectJson(kept.frame)}, {"area", rectJson(kept.area)}});
  }
  QJsonObject answer{
      {"pid", QCoreApplication::applicationPid()}, {"mark", QString::fromUtf8(keptMark)}, {"windows", windows}};
  return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void KWinWindowPlaces::reload() {
  if (loading_) {
    again_ = true;
    return;
  }
  loading_ = true;
  const QString name =
      QStringLiteral("pictrove-windows-%1-%2").arg(QCoreApplication::applicationPid()).arg(++generation_);
  auto* call = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(scripting(QStringLiteral("loadScript"), {script_, name})), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* c) { loaded(c, name); });
}

void KWinWindowPlaces::loaded(QDBusPendingCallWatcher* call, const QString& name) {
  call->deleteLater();
  QDBusPendingReply<int> reply = *call;
  if (reply.isError() || reply.value() < 0) {
    loading_ = false;
    return;
  }
  kwin_ = reply.reply().service();
  const int id = reply.value();
  // KWin 5 has the script at "/<id>", KWin 6 at "/Scripting/Script<id>".
  auto run = [this, name](const QString& path, std::function<void()> otherwise) {
    auto* running = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(kwinService, path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"))),
        this);
    connect(running, &QDBusPendingCallWatcher::finished, this,
            [this, name, otherwise = std::move(otherwise)](QDBusPendingCallWatcher* r) {
              r->deleteLater();
              if (r->isError() && otherwise) return otherwise();
              ran(name);
            });
  };
  run(QStringLiteral("/%1").arg(id), [run, id] { run(QStringLiteral("/Scripting/Script%1").arg(id), nullptr); });
}

void KWinWindowPlaces::ran(const QString& name) {
  // The copy before goes once this one keeps the windows.
  if (!loadedName_.isEmpty() && loadedName_ != name)
    QDBusConnection::sessionBus().send(scripting(QStringLiteral("unloadScript"), {loadedName_}));
  loadedName_ = name;
  loading_ = false;
  if (again_) {
    again_ = false;
    reload();
  }
}

}  // namespace pictrove
