// Smart names of the built application against a stand-in local model
// server: the capture taken as soon as the application is up is named, as
// every later one. Labelled x11.
#include "tests/App/X11/AppSession.h"
#include "tests/SibraKit/SibraAI/StandInServer.h"

namespace pictrove::x11test {
namespace {

// The model list at once, and the name the model gives.
Json localModel() {
  const Json models = {{"path", "/api/tags"},
                       {"status", 200},
                       {"body", R"({"models":[{"name":"llama3:8b"}]})"}};
  const Json answer = {{"path", "/api/chat"},
                       {"status", 200},
                       {"content_type", "application/x-ndjson"},
                       {"lines", Json::array({R"({"message":{"role":"assistant","content":"Sign-in error"}})",
                                              R"({"done":true})"})}};
  return Json::array({models, answer});
}

TEST_F(AppOnX11, TheFirstCaptureAfterTheStartIsNamedByTheLocalModel) {
  sibra::test::StandInServer server(localModel(), false);
  ASSERT_GT(server.port(), 0);
  // Words the text reader reads, in another program's window in front.
  QProcess words;
  words.start("xterm", {"-hold", "-T", "Sign in", "-fa", "DejaVu Sans Mono", "-fs", "28", "-geometry", "32x3+300+300",
                        "-e", "printf", "Sign in to continue\\n"});
  ASSERT_TRUE(words.waitForStarted());
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Sign in$"); })) << "no window with words";
  std::this_thread::sleep_for(700ms);  // drawn

  Json defaults = {{"preferences.v1",
                    {{"hasCompletedOnboarding", true},
                     {"saveFolderPath", saveFolder.string()},
                     {"afterScreenshot", "quickAccess"},
                     {"saveAutomatically", true},
                     {"ai", {{"smartNames", true}}}}},
                   {"sibraAI.engine", "apple"},
                   {"sibraAI.localModelAddress", "http://127.0.0.1:" + std::to_string(server.port())}};
  launchWith(defaults.dump());
  press("ctrl+shift+3");
  std::vector<fs::path> files;
  ASSERT_TRUE(waitFor([&] { return !(files = pngs(saveFolder)).empty(); }, 20000ms)) << "nothing saved";
  EXPECT_EQ(files.front().filename().string().rfind("Sign-in error ", 0), 0u) << files.front();

  bool asked = false;
  for (const Json& request : server.received())
    asked = asked || (request.value("path", "") == "/api/chat" &&
                      request.value("body", "").find("Sign in to continue") != std::string::npos);
  EXPECT_TRUE(asked) << "the model wasn't asked about the words on the screen";

  // The next capture is named too.
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([&] { return (files = pngs(saveFolder)).size() == 2; }, 20000ms));
  for (const fs::path& file : files) EXPECT_EQ(file.filename().string().rfind("Sign-in error ", 0), 0u) << file;
  words.kill();
  words.waitForFinished();
}

}  // namespace
}  // namespace pictrove::x11test
