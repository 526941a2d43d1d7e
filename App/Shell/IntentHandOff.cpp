/*
 * Sends one intent as a blocking D-Bus call to the process that holds the application's name, and
 * turns the reply into an exit status and a sentence. Without a bus or a holder of the name there
 * is no outcome at all, so the caller can tell "nobody to ask" from "asked and failed". A reply
 * that isn't an error counts as done, with status 0.
 */
#include "App/Shell/IntentHandOff.h"

#include <limits>

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include "Intents/IntentHandOffText.h"
#include "Platform/Linux/SingleInstance/DBusSingleInstance.h"

namespace pictrove {

std::optional<IntentHandOffOutcome> handIntentToRunningInstance(const QDBusConnection& bus, const AppIntent& intent,
                                                                std::chrono::milliseconds wait) {
  QDBusConnection connection = bus;
  // The connection is tested first because a disconnected one may have no interface to ask.
  if (!connection.isConnected() || !connection.interface()->isServiceRegistered(DBusSingleInstance::serviceName))
    return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(
      DBusSingleInstance::serviceName, DBusSingleInstance::objectPath,
      QString::fromUtf8(AppIntents::interfaceName.data(), qsizetype(AppIntents::interfaceName.size())),
      QString::fromUtf8(intent.method.data(), qsizetype(intent.method.size())));
  // QtDBus takes the timeout as an int, so a longer wait is capped: 3000000000 ms becomes
  // 2147483647 instead of wrapping to a negative number.
  const int milliseconds = int(std::min<long long>(wait.count(), std::numeric_limits<int>::max()));
  QDBusMessage reply = connection.call(call, QDBus::Block, milliseconds);
  if (reply.type() != QDBusMessage::ErrorMessage) return IntentHandOffOutcome{};
  switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut: return IntentHandOffOutcome{1, IntentHandOff::unanswered(milliseconds)};
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface: return IntentHandOffOutcome{1, std::string(IntentHandOff::notPictrove)};
    // An IntentProblem sent back by IntentService arrives here, and its sentence is passed on
    // unchanged.
    default: return IntentHandOffOutcome{1, reply.errorMessage().toStdString()};
  }
}

}  // namespace pictrove
