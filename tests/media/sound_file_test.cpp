// The completion sound: a WAV file plays on its own device without waiting,
// a new one replaces it, and a file that is no WAV is refused. Sound output
// of either kind leaves SIGINT and SIGTERM ending the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/audio/sound_file.h"
#include "support/test_support.h"

namespace {

// The sound's device and audio subsystem go with the test, so the tests
// after it start sound output anew with their own driver.
class SoundFileTest : public ::testing::Test {
 protected:
  void TearDown() override { Platform::Audio::closeSoundFile(); }
};

TEST_F(SoundFileTest, AWavPlaysAndAnythingElseIsRefused) {
  TestSupport::TempDir dir;
  const auto wav = dir / "done.wav";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=f=880:r=44100:d=0.3", "-c:a", "pcm_s16le", wav.string()});
  EXPECT_TRUE(Platform::Audio::playSoundFile(wav.c_str()));
  EXPECT_TRUE(Platform::Audio::playSoundFile(wav.c_str()));
  TestSupport::writeFile(dir / "text.wav", "not a sound");
  EXPECT_FALSE(Platform::Audio::playSoundFile((dir / "text.wav").c_str()));
  EXPECT_FALSE(Platform::Audio::playSoundFile((dir / "missing.wav").c_str()));
}

// SDL's events, which start with its sound, would otherwise catch both
// signals for a quit event that nobody reads: the program would run on.
TEST_F(SoundFileTest, AfterSoundTheEndSignalsStillEndTheProcess) {
  TestSupport::TempDir dir;
  const auto wav = dir / "done.wav";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=f=880:r=44100:d=0.3", "-c:a", "pcm_s16le", wav.string()});
  const std::pair<const char*, std::function<bool()>> outputs[] = {
      {"playback's engine", [] { return Platform::Audio::loadModule() != nullptr; }},
      {"a notice sound", [&] { return Platform::Audio::playSoundFile(wav.c_str()); }},
  };
  for (const auto& [name, start] : outputs) {
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(name) + ", signal " + std::to_string(signal));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // 3: the sound did not start; 0: the signal did not end it.
        if (!start()) ::_exit(3);
        ::raise(signal);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "no sound";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
          << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "another signal");
    }
  }
}

}  // namespace
