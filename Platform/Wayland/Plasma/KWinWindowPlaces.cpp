#include "Platform/Wayland/Plasma/KWinWindowPlaces.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWindow>

#include "Platform/Linux/System/DBusInterface.h"
#include "Platform/Wayland/CornerPlacement.h"

namespace pictrove {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const DBusInterface scripting{kwinService, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting")};
const QString placesPath = QStringLiteral("/dev/lumvik/Pictrove/WindowPlaces");
// One copy for each start of Pictrove, each asking for its own windows.
QString scriptName() { return QStringLiteral("pictrove-windows-%1").arg(QCoreApplication::applicationPid()); }

QJsonArray rectJson(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QJsonArray insetJson(const QRect& frame, const QRect& area, ScreenCorner corner) {
  QuickAccessLayout::CornerInset inset = CornerPlacement::insetOf(frame, area, corner);
  return {inset.horizontal, inset.vertical};
}

}  // namespace

KWinWindowPlaces::KWinWindowPlaces(QString script) : script_(std::move(script)) {
  asideTimeout_.setSingleShot(true);
  connect(&asideTimeout_, &QTimer::timeout, this, [this] { answerAside(false); });
  unheard_.setSingleShot(true);
  connect(&unheard_, &QTimer::timeout, this, [this] {
    if (heard_) return;
    // Only a window KWin shows makes the script ask.
    const bool shown = !asked_ || std::any_of(kept_.begin(), kept_.end(), [](const auto& entry) {
      return entry.second.window && entry.second.window->isExposed();
    });
    if (!shown) return;
    ++misses_;
    recover();
  });
}

// The script stays loaded when we quit: KWin 5 numbers a script by how many
// are loaded, so unloading one that isn't the last gives the next one loaded
// (anyone's) the number, and the bus object, of another. One left behind
// keeps to its own start's windows.
KWinWindowPlaces::~KWinWindowPlaces() { QDBusConnection::sessionBus().unregisterObject(placesPath); }

void KWinWindowPlaces::start() {
  if (!QDBusConnection::sessionBus().registerObject(placesPath, this, QDBusConnection::ExportScriptableSlots)) return;
  // A KWin started anew has none of our script.
  auto* owners = new QDBusServiceWatcher(kwinService, QDBusConnection::sessionBus(),
                                         QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString& before, const QString& after) {
            if (before.isEmpty() || after.isEmpty()) return;
            asked_ = false;
            kwin_.clear();
            load();
          });
  load();
}

void KWinWindowPlaces::expectAsking() {
  heard_ = false;
  // Each try that brought no asking waits longer for the next.
  if (!unheard_.isActive()) unheard_.start(std::min(askingWait * (1 << std::min(misses_, 6)), longestAskingWait));
}

void KWinWindowPlaces::recover() {
  // Unloaded (by another program, or KWin's own reloading): loaded again.
  // Loaded but not running (KWin 5 gave it the number, and the bus object,
  // of a script still loaded, which ran instead): KWin runs every script
  // loaded that doesn't run yet.
  auto* loaded = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(scripting.call(QStringLiteral("isScriptLoaded"), {scriptName()})), this);
  connect(loaded, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    QDBusPendingReply<bool> reply = *call;
    if (reply.isError()) return;
    if (!reply.value()) {
      asked_ = false;
      return load(true);
    }
    QDBusConnection::sessionBus().asyncCall(scripting.call(QStringLiteral("start")));
    expectAsking();
  });
}

void KWinWindowPlaces::keep(QWindow& window, const QRect& frame, ScreenCorner corner) {
  auto it = kept_.find(&window);
  if (it == kept_.end()) {
    Kept kept{&window, ++serial_, 0, {}, {}, corner};
    connect(&window, &QObject::destroyed, this, [this, key = &window] { kept_.erase(key); });
    it = kept_.emplace(&window, std::move(kept)).first;
  }
  Kept& kept = it->second;
  if (kept.frame == frame && kept.corner == corner && kept.generation != 0) return;
  kept.frame = frame;
  kept.corner = corner;
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  kept.area = screen != nullptr ? screen->availableGeometry() : frame;
  remarked(kept);
}

void KWinWindowPlaces::remarked(Kept& kept) {
  // The script asks again when it sees a window of ours or a new app id on
  // one, which also says, before the script has heard of a window, that it
  // is one to keep.
  ++kept.generation;
  if (kept.window) appIds_.give(*kept.window, appIdOf(kept));
  expectAsking();
}

QString KWinWindowPlaces::appIdOf(const QWindow& window) const {
  auto it = kept_.find(const_cast<QWindow*>(&window));
  return it != kept_.end() ? appIdOf(it->second) : QString();
}

bool KWinWindowPlaces::setsAside(const QWindow& window) const {
  auto it = kept_.find(const_cast<QWindow*>(&window));
  return asked_ && it != kept_.end() && !it->second.frame.isEmpty();
}

void KWinWindowPlaces::setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) {
  // A capture that came before the last one's answer: that one is done with.
  if (asideDone_) answerAside(false);
  for (QWindow* window : windows) {
    auto it = kept_.find(window);
    if (it == kept_.end() || !setsAside(*window)) continue;
    if (!it->second.aside) {
      it->second.aside = true;
      remarked(it->second);
    }
    goingAside_.emplace_back(window);
  }
  asideDone_ = std::move(done);
  if (goingAside_.empty()) return answerAside(true);
  asideTimeout_.start(asideWait);
}

void KWinWindowPlaces::bringBack(const std::vector<QWindow*>& windows) {
  for (QWindow* window : windows) {
    auto it = kept_.find(window);
    if (it == kept_.end() || !it->second.aside) continue;
    it->second.aside = false;
    remarked(it->second);
  }
}

void KWinWindowPlaces::answerAside(bool gone) {
  asideTimeout_.stop();
  // Not aside after all: the caller hides them, and they come back in their places.
  if (!gone)
    for (const QPointer<QWindow>& window : goingAside_)
      if (auto it = kept_.find(window.data()); window && it != kept_.end() && it->second.aside) {
        it->second.aside = false;
        remarked(it->second);
      }
  goingAside_.clear();
  if (auto done = std::exchange(asideDone_, nullptr)) done(gone);
}

QString KWinWindowPlaces::appIdOf(const Kept& kept) {
  return KeptAppIds::prefix() + QString::number(kept.serial) + QLatin1Char('.') + QString::number(kept.generation);
}

QString KWinWindowPlaces::Places() {
  // Anyone on the bus may ask; only KWin's asking shows the script runs.
  if (calledFromDBus() && !kwin_.isEmpty() && message().service() == kwin_) {
    asked_ = heard_ = true;
    misses_ = 0;
  }
  QJsonArray windows;
  for (const auto& [key, kept] : kept_) {
    if (!kept.window || kept.frame.isEmpty()) continue;
    windows.append(
        QJsonObject{{"id", appIdOf(kept)}, {"frame", rectJson(kept.frame)}, {"area", rectJson(kept.area)},
                    {"corner", QString::fromUtf8(toString(kept.corner).data(), qsizetype(toString(kept.corner).size()))},
                    {"inset", insetJson(kept.frame, kept.area, kept.corner)}, {"aside", kept.aside}});
  }
  QJsonObject answer{
      {"pid", QCoreApplication::applicationPid()}, {"mark", KeptAppIds::prefix()}, {"windows", windows}};
  return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void KWinWindowPlaces::Windows(const QString& json) {
  // Anyone on the bus may call; only KWin knows the windows.
  if (!calledFromDBus() || kwin_.isEmpty() || message().service() != kwin_) return;
  if (auto listed = KWinWindowList::parse(json)) windows_ = std::move(*listed);
}

void KWinWindowPlaces::Placed(const QString& json) {
  // Anyone on the bus may call; only KWin puts windows.
  if (!calledFromDBus() || kwin_.isEmpty() || message().service() != kwin_) return;
  const QJsonArray ids = QJsonDocument::fromJson(json.toUtf8()).array();
  for (auto& [window, kept] : kept_)
    if (ids.contains(appIdOf(kept))) kept.placed = kept.generation;
  if (!asideDone_) return;
  for (const QPointer<QWindow>& window : goingAside_) {
    if (!window) continue;
    auto it = kept_.find(window.data());
    if (it != kept_.end() && (!it->second.aside || it->second.placed != it->second.generation)) return;
  }
  answerAside(true);
}

void KWinWindowPlaces::load(bool again) {
  auto* call = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(scripting.call(QStringLiteral("loadScript"), {script_, scriptName()})),
      this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, again](QDBusPendingCallWatcher* c) {
    c->deleteLater();
    QDBusPendingReply<int> reply = *c;
    if (reply.isError() || reply.value() < 0) return;
    kwin_ = reply.reply().service();
    const int id = reply.value();
    // Loaded again after ours was unloaded, KWin 5 may give it the number,
    // and the bus object, of a script still loaded: KWin runs every script
    // loaded that doesn't run yet.
    if (again) {
      QDBusConnection::sessionBus().asyncCall(scripting.call(QStringLiteral("start")));
      return expectAsking();
    }
    // KWin 5 has the script at "/<id>", KWin 6 at "/Scripting/Script<id>".
    auto run = [this](const QString& path, std::function<void()> otherwise) {
      auto* running = new QDBusPendingCallWatcher(
          QDBusConnection::sessionBus().asyncCall(
              DBusInterface{kwinService, path, QStringLiteral("org.kde.kwin.Script")}.call(QStringLiteral("run"))),
          this);
      connect(running, &QDBusPendingCallWatcher::finished, this,
              [otherwise = std::move(otherwise)](QDBusPendingCallWatcher* r) {
                r->deleteLater();
                if (r->isError() && otherwise) otherwise();
              });
    };
    run(QStringLiteral("/%1").arg(id), [run, id] { run(QStringLiteral("/Scripting/Script%1").arg(id), nullptr); });
    // A script that runs asks at once.
    expectAsking();
  });
}

}  // namespace pictrove
