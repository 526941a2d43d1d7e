#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// The app ids by which a desktop that keeps windows of ours in place (KWin's
// script of ours, sway's rules) knows them: ids of their own that only our
// code gives, never a title, which a file's or the person's text can be.
// Qt gives each mapping of a window a new toplevel with the app id all our
// windows carry; the window's own is set on it before its first frame, and
// at once on the mapped one when it changes.
#include <functional>
#include <map>

#include <QObject>
#include <QPointer>
#include <QString>

class QWindow;

namespace pictrove {

class KeptAppIds final : public QObject {
 public:
  // `when`: whether ids are to be set now (a desktop that would move a
  // window by its id and then lose track of it gets none).
  explicit KeptAppIds(std::function<bool()> when = nullptr) : when_(std::move(when)) {}

  // What every kept window's app id starts with: the launcher entry's name
  // that our other windows carry, where it is one of the plain words an app
  // id is made of, and ".kept".
  static QString prefix();

  // `window` carries `appId` from now on, on this mapping and each after.
  void give(QWindow& window, const QString& appId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Given {
    QPointer<QWindow> window;
    QString appId;
    bool set = false;  // on the toplevel Qt made for this mapping
  };
  void setOn(Given& given);

  std::function<bool()> when_;
  std::map<QObject*, Given> given_;
};

}  // namespace pictrove
