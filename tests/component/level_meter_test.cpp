// The level meter with known signals: the levels a frame's sound gives
// (peak of the absolute value, RMS, the left channel on the left bar) and
// the zones, ticks and markers the bars paint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "component/level_meter_control.h"
#include "media/audio_buffer.h"
#include "render/level_meter.h"
#include "system/setting_service.h"
#include "window_fixture.h"

namespace {

using WindowTest::styleColor;

// A stereo block: the left channel a sine of amplitude `left`, the right a
// negative-only signal of peak `right` (its positive half empty).
void fillBlock(Media::AudioBuffer& block, float left, float right) {
  block.resize(1600, 2);
  for (std::uint32_t i = 0; i < 1600; ++i) {
    const float phase = static_cast<float>(i) * 0.1f;
    block.getChannel(0)[i] = left * std::sin(phase);
    block.getChannel(1)[i] = -right * std::fabs(std::sin(phase));
  }
}

TEST(PreviewLevels, ThePeakIsOfTheAbsoluteValueAndTheLeftChannelComesFirst) {
  Media::AudioBuffer block;
  fillBlock(block, 0.5f, 0.1f);
  const Render::LevelRecord record = Render::measureFrame(0, block);
  EXPECT_NEAR(record.channels[0].level, 20 * std::log10(0.5), 0.05);
  EXPECT_NEAR(record.channels[0].rms, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
  // The right channel never rises above 0, yet it reads at its full swing.
  EXPECT_NEAR(record.channels[1].level, -20, 0.05);
  EXPECT_EQ(record.channels[0].hold, record.channels[0].level);
  // Silence reads -60 everywhere; so does an empty block.
  fillBlock(block, 0, 0);
  EXPECT_EQ(Render::measureFrame(0, block).channels[1].level, -60);
  Media::AudioBuffer empty;
  EXPECT_EQ(Render::measureFrame(0, empty).channels[0].rms, -60);
}

class MeterTest : public WindowTest::WindowFixture {
 protected:
  MeterTest() {
    startWindows();
    meter_ = std::make_unique<Component::LevelMeterControl>(container_);
    container_.updateLayout();
  }
  ~MeterTest() override {
    meter_.reset();
    stopWindows();
  }
  // The client pixel at a height above the bottom of a bar.
  std::uint32_t barPixel(int bar, std::int32_t height) {
    const std::int32_t left = bar == 0 ? meter_->bar1Left : meter_->bar2Left;
    return pixel(host_.x + left + meter_->barWidth / 2, host_.y + host_.height - 1 - height);
  }
  static std::uint32_t colour(const char* key, std::size_t n) {
    const std::string text = Setting::SettingService::Get()->colorSection.getValue(key).split(',').at(n).text;
    return 0xFF000000u | static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
  }

  Window::Rect host_{40, 30, 40, 600};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  std::unique_ptr<Component::LevelMeterControl> meter_;
};

TEST_F(MeterTest, GeometryFollowsTheSizeAndTheThresholds) {
  EXPECT_EQ(meter_->meterHeight, 600);
  EXPECT_EQ(meter_->barWidth, 17);
  EXPECT_EQ(meter_->bar2Left, 21);
  EXPECT_EQ(meter_->markerThickness, 3);
  EXPECT_EQ(meter_->yellowHeight, 400);  // -20 dB
  EXPECT_EQ(meter_->redHeight, 570);     // -3 dB
  EXPECT_EQ(meter_->levelHeight(-10), 500);
  EXPECT_EQ(meter_->levelHeight(-70), 0);
  EXPECT_EQ(meter_->levelHeight(6), 600);
}

TEST_F(MeterTest, ABarLightsItsZonesUpToThePeak) {
  Render::LevelRecord record;
  record.channels[0] = {-10, -30, -6, -30};  // peak -10 dB, held -6 dB, RMS -30 dB
  meter_->setLevels(record);
  const std::uint32_t green = colour("LevelMeterGreen", 0), greenOff = colour("LevelMeterGreen", 1);
  const std::uint32_t yellow = colour("LevelMeterYellow", 0), yellowOff = colour("LevelMeterYellow", 1);
  const std::uint32_t redOff = colour("LevelMeterRed", 1);
  EXPECT_EQ(barPixel(0, 100), green);
  EXPECT_EQ(barPixel(0, 420), yellow);   // lit yellow up to -10 dB (500)
  EXPECT_EQ(barPixel(0, 510), yellowOff);
  EXPECT_EQ(barPixel(0, 590), redOff);
  // The held peak at -6 dB (540) in the yellow zone's lit colour, the RMS
  // marker at -30 dB (300) in the background colour, both 3 pixels high.
  EXPECT_EQ(barPixel(0, 538), yellow);
  EXPECT_EQ(barPixel(0, 298), styleColor("Background"));
  // A tick every 5 dB: -25 dB at height 350, its row just below.
  EXPECT_EQ(barPixel(0, 349), styleColor("Background"));
  // The right bar is silent: everything unlit.
  EXPECT_EQ(barPixel(1, 100), greenOff);
  EXPECT_EQ(barPixel(1, 590), redOff);
}

}  // namespace
