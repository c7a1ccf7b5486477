// The playback service on SDL's dummy output: voices, rates, volume, the
// queue of kept buffers and a machine without sound output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "media/xaudio2_service.h"
#include "support/test_support.h"

namespace {

using Media::XAudio2Service;

std::unique_ptr<System::AlignedBuffer> block(std::uint32_t bytes) {
  auto buffer = std::make_unique<System::AlignedBuffer>();
  buffer->allocMemory(bytes);
  std::memset(buffer->data(), 0, bytes);
  return buffer;
}

// Waits up to five seconds for the voice to hold at most n buffers.
bool waitForQueued(XAudio2Service& service, std::uint32_t n) {
  return TestSupport::eventually([&] {
    Platform::Audio::VoiceState state;
    service.sourceVoice->getState(&state, Platform::Audio::kVoiceNoSamplesPlayed);
    return state.buffersQueued <= n;
  });
}

float volume(XAudio2Service& service) {
  float value = -1.0f;
  service.sourceVoice->getVolume(&value);
  return value;
}

class XAudio2ServiceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    service_.reset();
    Platform::Audio::unloadModule();
    XAudio2Service::forgetModule();
  }
  TestSupport::ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
  std::unique_ptr<XAudio2Service> service_ = std::make_unique<XAudio2Service>();
};

TEST_F(XAudio2ServiceTest, CreatePlayerKeepsItsVoicesAndChangesOnlyTheRate) {
  XAudio2Service& service = *service_;
  EXPECT_EQ(service.engine, nullptr) << "nothing is loaded before the first player";
  service.createPlayer(44100);
  ASSERT_NE(service.sourceVoice, nullptr);
  Platform::Audio::SourceVoice* voice = service.sourceVoice;
  service.submitBuffer(block(8000));
  service.createPlayer(44100);
  EXPECT_EQ(service.sourceVoice, voice);
  service.createPlayer(48000);
  EXPECT_EQ(service.sourceVoice, voice);
  EXPECT_EQ(service.sampleRate, 48000u);
  EXPECT_EQ(service.getBufferCount(), 1u);
  EXPECT_EQ(service.getQueuedBytes(), 8000);

  for (const auto& [percent, expected] : {std::pair{150, 1.0f}, {-5, 0.0f}, {35, 0.35f}}) {
    service.setVolume(percent);
    EXPECT_FLOAT_EQ(volume(service), expected) << percent;
  }

  service.releasePlayer();
  EXPECT_EQ(service.sourceVoice, nullptr);
  EXPECT_EQ(service.masteringVoice, nullptr);
  EXPECT_EQ(service.getBufferCount(), 0u);
  service.createPlayer(22050);
  EXPECT_NE(service.sourceVoice, nullptr);
}

TEST_F(XAudio2ServiceTest, PlayedBuffersAreReleasedOldestFirst) {
  XAudio2Service& service = *service_;
  service.createPlayer(44100);
  ASSERT_NE(service.sourceVoice, nullptr);
  const std::uint32_t longBlock = 44100 * 8 * 4;  // four seconds
  service.submitBuffer(block(8000));
  service.submitBuffer(block(8000));
  service.submitBuffer(block(longBlock));
  EXPECT_EQ(service.getBufferCount(), 3u);
  EXPECT_EQ(service.getQueuedBytes(), static_cast<std::int32_t>(16000 + longBlock));
  service.releasePlayedBuffers();
  EXPECT_EQ(service.getBufferCount(), 3u) << "nothing plays before play";

  service.play();
  ASSERT_TRUE(waitForQueued(service, 1));
  service.releasePlayedBuffers();
  EXPECT_EQ(service.getBufferCount(), 1u);
  EXPECT_EQ(service.getQueuedBytes(), static_cast<std::int32_t>(longBlock));

  // Stopping keeps the queue; clearing empties it and the voice.
  service.stop();
  EXPECT_EQ(service.getBufferCount(), 1u);
  service.clearBuffer();
  EXPECT_EQ(service.getBufferCount(), 0u);
  EXPECT_EQ(service.getQueuedBytes(), 0);
  Platform::Audio::VoiceState state;
  service.sourceVoice->getState(&state, 0);
  EXPECT_EQ(state.buffersQueued, 0u);
}

TEST_F(XAudio2ServiceTest, PlayAndStopLogOnlyWhenTheyChangeTheState) {
  XAudio2Service& service = *service_;
  service.createPlayer(48000);
  TestSupport::LogCapture log;
  service.stop();
  EXPECT_TRUE(log.entries().empty());
  service.play();
  service.play();
  service.stop();
  service.stop();
  const auto lines = log.entries();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].type, "INFO");
  EXPECT_EQ(lines[0].tag, "Media::XAudio2Service::play");
  EXPECT_EQ(lines[0].message, "start audio player");
  EXPECT_EQ(lines[1].tag, "Media::XAudio2Service::stop");
  EXPECT_EQ(lines[1].message, "stop audio player");
}

TEST_F(XAudio2ServiceTest, RejectedSubmissionKeepsNothing) {
  XAudio2Service& service = *service_;
  service.createPlayer(48000);
  service.submitBuffer(block(16));
  const std::string text = TestSupport::exceptionText([&] { service.submitBuffer(block(12)); });
  EXPECT_EQ(text.rfind("sourceVoice->SubmitSourceBuffer() failed.", 0), 0u) << text;
  EXPECT_NE(text.find("[Place]\nMedia::XAudio2Service::submitBuffer()"), std::string::npos) << text;
  EXPECT_EQ(service.getBufferCount(), 1u);
  EXPECT_EQ(service.getQueuedBytes(), 16);
}

TEST_F(XAudio2ServiceTest, AnUnusableRateLeavesTheServiceSilent) {
  XAudio2Service& service = *service_;
  TestSupport::LogCapture log;
  service.createPlayer(0);
  EXPECT_EQ(service.sourceVoice, nullptr);
  EXPECT_EQ(service.masteringVoice, nullptr);
  ASSERT_EQ(log.ofType("WARN").size(), 1u);
  EXPECT_EQ(log.ofType("WARN")[0].message, "audio player initialize failed.");
  service.createPlayer(44100);
  EXPECT_NE(service.sourceVoice, nullptr) << "a later player with a usable rate works";
}

TEST_F(XAudio2ServiceTest, WithoutSoundOutputEveryOperationIsSilent) {
  Platform::Audio::unloadModule();
  XAudio2Service::forgetModule();
  TestSupport::ScopedEnv noDriver("SDL_AUDIODRIVER", "no-such-driver");
  XAudio2Service& service = *service_;
  TestSupport::LogCapture log;
  service.createPlayer(44100);
  service.play();
  service.submitBuffer(block(800));
  service.setVolume(50);
  service.releasePlayedBuffers();
  service.stop();
  service.clearBuffer();
  EXPECT_EQ(service.engine, nullptr);
  EXPECT_EQ(service.getBufferCount(), 0u);
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].tag, "Media::XAudio2Service::createPlayer");
  EXPECT_EQ(warnings[0].message, "audio player initialize failed.");
  const auto errors = log.ofType("ERROR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("XAudio2Create() failed"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[0].message.find("0x8007007E"), std::string::npos) << errors[0].message;

  // Later players fail the same way without trying the module again, even
  // once a driver would be available.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  service.createPlayer(44100);
  EXPECT_EQ(service.sourceVoice, nullptr);
  EXPECT_EQ(log.ofType("WARN").size(), 2u);
}

}  // namespace
