// A sync cycle of 1,000 capture records beside `rclone copy` of the same
// record files to the same server (rclone's own WebDAV server on loopback,
// keeping its listings as it does by default).
// Goal: the first cycle at most 1.5x the copy, an unchanged cycle at most
// 0.1x. Run by hand: build/bench/pictrove-sync-bench [records]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "Core/Sync/HistorySync.h"
#include "tests/Sync/SyncHome.h"
#include "tests/Sync/WebDavPeers.h"

using namespace pictrove;
using Clock = std::chrono::steady_clock;

namespace {

template <class F>
double seconds(F&& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int records = argc > 1 ? std::atoi(argv[1]) : 1000;
  WebDavPeer peer(WebDavPeer::Kind::rclone, /*cachesListings=*/true);
  SyncHome home("Bench");
  home.preferences.historyFiles = false;
  for (int i = 0; i < records; ++i) home.capture("capture " + std::to_string(i) + ".png", "x");

  // The same records as files, for rclone to copy.
  TemporaryFolder source;
  for (const auto& capture : HistorySync::records(home.history, home.device, home.name, {}))
    std::ofstream(source.path() / (capture.id.string() + ".json")) << capture.text();
  std::string obscured = runProgram("/usr/bin/rclone", {"obscure", WebDavPeer::password}).out;
  while (!obscured.empty() && (obscured.back() == '\n' || obscured.back() == '\r')) obscured.pop_back();
  std::vector<std::string> copy{"copy", source.path().string(), ":webdav:copied", "--webdav-url", peer.address(),
                                "--webdav-user", WebDavPeer::user, "--webdav-pass", obscured, "--config", "/dev/null"};

  double firstCopy = seconds([&] { runProgram("/usr/bin/rclone", copy); });
  double againCopy = seconds([&] { runProgram("/usr/bin/rclone", copy); });
  double firstCycle = seconds([&] {
    if (home.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error) std::puts("first cycle failed");
  });
  // Unchanged cycles, the median of five.
  std::vector<double> again;
  for (int i = 0; i < 5; ++i)
    again.push_back(seconds([&] {
      if (home.sync(peer.address(), WebDavPeer::user, WebDavPeer::password).error) std::puts("a later cycle failed");
    }));
  std::sort(again.begin(), again.end());
  double againCycle = again[again.size() / 2];
  double listing = seconds([&] {
    WebDavServer server({peer.address(), WebDavPeer::user, WebDavPeer::password});
    std::map<std::string, std::string> tags;
    server.list("Pictrove/captures", tags);
  });
  std::printf("%d records\n", records);
  std::printf("one listing of the records: %.3f s\n", listing);
  std::printf("rclone copy: first %.3f s, unchanged %.3f s\n", firstCopy, againCopy);
  std::printf("sync cycle:  first %.3f s (%.2fx, goal 1.5x), unchanged %.3f s (%.3fx, goal 0.1x)\n", firstCycle,
              firstCycle / firstCopy, againCycle, againCycle / firstCopy);
  std::printf("unchanged beside unchanged: %.3fx rclone's unchanged copy\n", againCycle / againCopy);
  return 0;
}
