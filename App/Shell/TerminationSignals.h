#pragma once
#include <functional>

namespace pictrove::TerminationSignals {

// SIGTERM and SIGINT (a session ending, a service manager, Ctrl+C) quit the
// application the ordinary way, through `quit`, so that its key grabs are let
// go and a recording is saved first.
void quitApplicationOnSignal(std::function<void()> quit);

}  // namespace pictrove::TerminationSignals
