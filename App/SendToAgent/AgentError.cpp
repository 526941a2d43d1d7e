/*
 * Turns an error into its sentence by putting the value into the translated text for its kind; a
 * script error's value is already the message and is returned as it stands.
 */
#include "App/SendToAgent/AgentError.h"

#include <QCoreApplication>

namespace pictrove {

std::string AgentError::message() const {
  const QString v = QString::fromStdString(value);
  switch (kind) {
    case Kind::emptyCommand:
      return QCoreApplication::translate("AgentError", "%1 has no command yet. Add one in Settings, Send to Agent.")
          .arg(v)
          .toStdString();
    case Kind::terminalMissing:
      return QCoreApplication::translate("AgentError",
                                         "%1 isn't installed. Pick another terminal in Settings, Send to Agent.")
          .arg(v)
          .toStdString();
    case Kind::automationDenied:
      // Nothing on this desktop asks before one program starts another.
      return QCoreApplication::translate("AgentError", "Pictrove isn't allowed to control %1.").arg(v).toStdString();
    case Kind::programMissing:
      return QCoreApplication::translate(
                 "AgentError", "%1 isn't installed, so there is nothing to open. Install it or pick another "
                               "destination in Settings, Send to Agent.")
          .arg(v)
          .toStdString();
    case Kind::script: return value;
  }
  // Each enumerator returns inside the switch, so only a value outside the enum gets here, and the
  // function still returns something on that path.
  return value;
}

}  // namespace pictrove
