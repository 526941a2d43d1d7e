// A program that quits while its work runs: `QuitProbe <folder> <write ms>`.
// A writer that never looks at its stop writes <folder>/Whole.txt for the
// given time, moved into place when whole; a reader waits for its stop and
// then leaves <folder>/Reader.stopped. The event loop ends after 100 ms.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "Background/Background.h"

namespace fs = std::filesystem;
using namespace pictrove;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QCoreApplication application(argc, argv);
  Background::Shutdown background(500ms);
  const fs::path folder = argv[1];
  const auto writing = std::chrono::milliseconds(std::atoi(argv[2]));

  Background::run(Background::lane("probe write"), [folder, writing] {
    const fs::path part = folder / "Whole.txt.part";
    {
      std::ofstream out(part);
      for (auto end = std::chrono::steady_clock::now() + writing; std::chrono::steady_clock::now() < end;) {
        out << std::string(100, 'x') << '\n' << std::flush;
        std::this_thread::sleep_for(10ms);
      }
      out << "end\n";
    }
    fs::rename(part, folder / "Whole.txt");
  });
  Background::run(Background::pool(), [folder](const Background::Token& token) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;)
      if (token.stopRequested()) {
        std::ofstream(folder / "Reader.stopped") << "stopped\n";
        return;
      } else {
        std::this_thread::sleep_for(5ms);
      }
  });
  QTimer::singleShot(100, &application, &QCoreApplication::quit);
  const int status = QCoreApplication::exec();
  background.status = status;
  return status;
}
