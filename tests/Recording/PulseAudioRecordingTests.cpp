// Sound recorded through libpulse from a PulseAudio daemon the test starts:
// a null sink playing a tone made by sox, recorded from its monitor.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Fake/FakeFrameSource.h"
#include "Platform/Linux/Sound/PulseAudioSource.h"
#include "Recording/PartRecorder.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;

// Gives each test a PulseAudio daemon of its own, with its socket, home and logs in a temporary
// folder, so the sound setup of the machine plays no part. SetUp starts the daemon and points this
// process at it, playTone adds a player when a test wants sound, and TearDown ends both.
class SoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown still runs, with both process
    // ids at -1.
    if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/paplay"))
      GTEST_SKIP() << "needs pulseaudio and paplay";
    std::filesystem::create_directories(folder.path() / "run");
    // XDG_RUNTIME_DIR is required to be open to its owner alone.
    std::filesystem::permissions(folder.path() / "run", std::filesystem::perms::owner_all);
    socket = folder.path() / "native";
    std::vector<std::string> environment = privateEnvironment(folder.path() / "home");
    environment.push_back("XDG_RUNTIME_DIR=" + (folder.path() / "run").string());
    auto envp = environmentBlock(environment);
    // With -n no default configuration is loaded, leaving only the two modules named here. Staying
    // in the foreground keeps the process id the one to signal later, and the idle time of -1
    // stops the daemon from quitting while nobody is connected.
    daemon = startProgram("/usr/bin/pulseaudio",
                          {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                           "-L", "module-native-protocol-unix socket=" + socket.string() + " auth-anonymous=1", "-L",
                           "module-null-sink sink_name=tone"},
                          folder.path(), folder.path() / "daemon.out", folder.path() / "daemon.err", envp.data());
    // The socket's appearance is the sign that the daemon is up; it gets 100 × 50 ms, about 5 s.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(socket)) << slurp(folder.path() / "daemon.err");
    // libpulse reads this variable inside the test's own process, so it must be set before a
    // PulseAudioSource starts.
    setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PULSE_SERVER");
    for (pid_t pid : {player, daemon}) {
      // An id of -1 means never started, and it must not reach kill, which would take it as every
      // process the user may signal.
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  // Plays an 8 s tone on the null sink and returns once it really plays.
  void playTone() {
    auto tone = folder.path() / "tone.wav";
    ASSERT_EQ(
        runProgram("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", tone.string(), "synth", "8", "sine", "440"}).status,
        0);
    std::vector<std::string> environment = privateEnvironment(folder.path() / "player");
    environment.push_back("PULSE_SERVER=unix:" + socket.string());
    auto envp = environmentBlock(environment);
    player = startProgram("/usr/bin/paplay", {"--device=tone", tone.string()}, folder.path(),
                          folder.path() / "player.out", folder.path() / "player.err", envp.data());
    ProgramOptions options;
    options.environment = environment;
    bool playing = false;
    for (int i = 0; i < 100 && !playing; ++i) {
      // The daemon has just one sink, so RUNNING anywhere in the list means the tone's sink is
      // being played to.
      playing =
          runProgram("/usr/bin/pactl", {"list", "short", "sinks"}, options).out.find("RUNNING") != std::string::npos;
      if (!playing) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(playing) << slurp(folder.path() / "player.err");
    std::this_thread::sleep_for(200ms);
  }

  // A small picture and the computer's sound.
  static PartRecorder::Setup toneSetup() {
    PartRecorder::Setup setup;
    setup.frames = {0, 0, 64, 64, 30, false};
    setup.writer = {64, 64, 30, PartWriter::Codec::h264, true};
    // The first flag is the microphone, the second the computer's sound.
    setup.sound = {false, true};
    return setup;
  }

  // Destroyed only after TearDown has waited for both processes, so neither still uses the folder
  // when it goes.
  TemporaryFolder folder;
  std::filesystem::path socket;
  pid_t daemon = -1, player = -1;
};

// The null sink renders far ahead for paplay, so its monitor hands out the
// first sound only a second or more after the stream opened: the recording
// waits for it rather than beginning silent.
TEST_F(SoundServer, TheComputersSoundIsANonSilentAacTrackFromThePicturesStart) {
  playTone();
  FakeFrameSource frames;
  PulseAudioSource sound;
  PartRecorder recorder(frames, sound);
  auto part = folder.path() / "Part 1.mp4";
  ASSERT_FALSE(recorder.start(toneSetup(), part, [](const std::string&) {}));
  // The tone lasts 8 s, so it is still playing when these 3 s are over.
  std::this_thread::sleep_for(3s);
  ASSERT_FALSE(recorder.stop());
  EXPECT_EQ(probe(part, "stream=codec_name", "a"), "aac\n");
  EXPECT_GT(peakVolume(part), 0.2) << slurp(folder.path() / "player.err") << slurp(folder.path() / "daemon.err");
  EXPECT_TRUE(decodesCleanly(part));
  // Within about one picture, 33 ms. A track padded with silence at the front could pass this,
  // which is why the next check looks for where sound is first heard.
  EXPECT_NEAR(probedNumber(part, "stream=start_time", "a"), probedNumber(part, "stream=start_time", "v"), 0.03);
  EXPECT_LT(soundStarts(part), 0.05);
}

// Needs no daemon, so it stands outside the fixture and runs even where PulseAudio isn't
// installed.
TEST(PulseAudioSource, NoSoundServerGivesLibpulsesReason) {
  TemporaryFolder folder;
  // Naming a socket that doesn't exist keeps libpulse from finding the user's own sound server
  // instead.
  setenv("PULSE_SERVER", ("unix:" + (folder.path() / "nobody").string()).c_str(), 1);
  PulseAudioSource sound;
  auto reason = sound.start({true, false}, [](const float*, std::size_t, double) {});
  // Cleared before the assertions, because a failed one leaves the test at once and later tests
  // would inherit the variable.
  unsetenv("PULSE_SERVER");
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, "the microphone couldn't be opened: Connection refused.");
}

}  // namespace
}  // namespace pictrove
