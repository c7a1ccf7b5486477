// The file rows of the real sound inputs in the object settings window:
// hovering the path shows what the file holds, read by the input service
// from a file that ffmpeg made.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "component/select_rows.h"
#include "effects/media_inputs.h"
#include "effects/outputs.h"
#include "effects/wave_image_input.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "setting_fixture.h"
#include "support/test_support.h"
#include "window/tooltip.h"

namespace ComponentTest {
namespace {

struct SoundOutput : TestSupport::StandInEffect<SoundOutput> {
  static constexpr const wchar_t* kName = Effect::AudioOutput::kName;
  SoundOutput() : StandInEffect(Effect::kOutput, Effect::kAudio, 2) {}
};

std::span<const Effect::BuiltinEffect> effects() {
  static constexpr std::array kEffects{TestSupport::builtinRow<Effect::AudioLoad>(),
                                       TestSupport::builtinRow<Effect::WaveImageInput>(),
                                       TestSupport::builtinRow<Output>(), TestSupport::builtinRow<SoundOutput>()};
  return kEffects;
}

class FileTooltipTest : public SettingFixture {
 protected:
  FileTooltipTest() : SettingFixture(&effects) {
    trust_.emplace();
    input_.emplace();
  }
  ~FileTooltipTest() override {
    Window::ToolTips::hide();
    input_.reset();
    trust_.reset();
  }
  static void SetUpTestSuite() {
    dir_ = new TestSupport::TempDir();
    tone_ = dir_->path() / "tone.wav";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=48000:duration=2", "-ac", "2", "-c:a",
                            "pcm_s16le", tone_.string()});
  }
  static void TearDownTestSuite() { delete dir_; }

  // An object of the input showing the tone, focused in the window.
  template <typename T>
  T& show(std::int32_t layer) {
    std::shared_ptr<Edit::Object> object;
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = true;
      object = section.getScene().createObject(T::kName, layer, 0, 59);
      effectAt<T>(*object, 0).file.path = tone_.wstring();
    }
    focus(object);
    SettingFixture::show();
    return effectAt<T>(*object, 0);
  }

  static inline TestSupport::TempDir* dir_ = nullptr;
  static inline std::filesystem::path tone_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
};

TEST_F(FileTooltipTest, HoveringTheFileRowShowsWhatTheSoundFileHolds) {
  const auto hover = [&](Effect::EffectItemFile& file) {
    Window::ToolTips::hide();
    Window::ToolTips::text.clear();
    rowAs<Component::EffectItemFileControl>(file).pathField.procMouseHover();
    EXPECT_TRUE(Window::ToolTips::isShown());
    const std::wstring text = Window::ToolTips::getText();
    EXPECT_EQ(text.rfind(tone_.wstring() + L"\nTotalTime: 00:00:02\nAudio: 48khz / 2ch / PCM16bit\n", 0), 0u)
        << std::string(text.begin(), text.end());
  };
  {
    SCOPED_TRACE("audio file");
    hover(show<Effect::AudioLoad>(0).file);
  }
  {
    SCOPED_TRACE("waveform display");
    hover(show<Effect::WaveImageInput>(1).file);
  }
}

}  // namespace
}  // namespace ComponentTest
