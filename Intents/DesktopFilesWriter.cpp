// Writes the launcher entry or the bus activation entry for a bundle's
// application: the build's, and at install time the installed one's.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Intents/DesktopFiles.h"

// Exits with 2 for wrong arguments and with 1 when the path can't be written on an Exec line or an
// output file can't be opened.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "services") == 0) {
    auto files = pictrove::DesktopFiles::serviceLaunchers(argv[2]);
    if (files.empty()) {
      std::fprintf(stderr, "The application's path can't be written on an Exec line: %s\n", argv[2]);
      return 1;
    }
    // The first failure ends the run, and entries already written stay in the folder.
    for (const auto& file : files) {
      std::ofstream out(std::string(argv[3]) + "/" + file.fileName, std::ios::binary | std::ios::trunc);
      out << file.text;
      if (!out.good()) return 1;
    }
    return 0;
  }
  if (argc != 4 || (std::strcmp(argv[1], "launcher") != 0 && std::strcmp(argv[1], "bus-service") != 0)) {
    std::fprintf(stderr, "usage: %s launcher|bus-service <application> <output>\n       %s services <application> <folder>\n", argv[0], argv[0]);
    return 2;
  }
  // "launcher" means the installed variant, with the restricted-interfaces line.
  auto text = std::strcmp(argv[1], "launcher") == 0 ? pictrove::DesktopFiles::installedLauncher(argv[2])
                                                     : pictrove::DesktopFiles::busService(argv[2]);
  // Tested before the output is opened, because opening truncates it: a refused path leaves an
  // existing file as it was.
  if (!text) {
    std::fprintf(stderr, "The application's path can't be written on an Exec line: %s\n", argv[2]);
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << *text;
  return out.good() ? 0 : 1;
}
