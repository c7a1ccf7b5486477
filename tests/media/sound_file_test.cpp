// The completion sound: a WAV file plays on its own device without waiting,
// a new one replaces it, and a file that is no WAV is refused.
#include <gtest/gtest.h>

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

}  // namespace
