#include "App/Shell/TerminationSignals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace pictrove::TerminationSignals {

namespace {

int pipeEnds[2] = {-1, -1};

void ignore(int) {}

void onSignal(int) {
  char byte = 1;
  // Only async-signal-safe work here: the event loop does the rest.
  [[maybe_unused]] auto written = ::write(pipeEnds[0], &byte, 1);
}

}  // namespace

void quitApplicationOnSignal(std::function<void()> quit) {
  if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) return;
  auto* notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, QCoreApplication::instance());
  // Every signal is heard: a second one, while the first's quit waits for
  // an answer or a disk, ends the application.
  QObject::connect(notifier, &QSocketNotifier::activated, [quit = std::move(quit)] {
    char byte;
    if (::read(pipeEnds[1], &byte, 1) == 1) quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  // A session that ends sends SIGHUP right after SIGTERM: as a second
  // signal it ends the application at once, through the ordinary end.
  ::sigaction(SIGHUP, &action, nullptr);
}

void failWritesPastFileSizeLimit() {
  // A handler rather than SIG_IGN, which every program started would inherit.
  struct sigaction action {};
  action.sa_handler = ignore;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace pictrove::TerminationSignals
