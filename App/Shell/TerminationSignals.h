#pragma once

namespace pictrove::TerminationSignals {

// SIGTERM and SIGINT (a session ending, a service manager, Ctrl+C) quit the
// application the ordinary way, so that its key grabs are let go.
void quitApplicationOnSignal();

}  // namespace pictrove::TerminationSignals
