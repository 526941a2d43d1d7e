#pragma once
#include <functional>

namespace pictrove::TerminationSignals {

// SIGTERM, SIGINT and SIGHUP (a session ending, a service manager, Ctrl+C, a
// closed terminal) quit the
// application the ordinary way, through `quit`, so that its key grabs are
// let go and a recording is saved first. `quit` runs on the GUI thread once
// for every signal.
void quitApplicationOnSignal(std::function<void()> quit);

// A write past the file-size limit (`ulimit -f`) fails with EFBIG, as on a
// full disk, instead of SIGXFSZ ending the application with a recording
// half written. Programs it starts get the signal's usual effect back.
void failWritesPastFileSizeLimit();

}  // namespace pictrove::TerminationSignals
