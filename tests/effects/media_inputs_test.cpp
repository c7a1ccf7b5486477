// The movie and audio file inputs on real files made by ffmpeg: the frame
// shown and the samples heard at a time, and the edits that keep the
// object's length and its media in step, each one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "effect/movement.h"
#include "effects/builtin_effects.h"
#include "media_render_fixture.h"
#include "undo/undo_service.h"

namespace EffectsTesting {
namespace {

constexpr std::int32_t kSize = 16;
constexpr double kToneAmplitude = 0.5;
constexpr double kToneFrequency = 441;

using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::MovieLoad>(),   builtinRow<Effect::AudioLoad>(),   builtinRow<Effect::VideoOutput>(),
    builtinRow<Effect::AudioOutput>(), builtinRow<Effect::MovieOutput>(), builtinRow<SoundMixOutput>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

// Media made once for the whole suite: a 5-second 30 fps movie whose frame
// n is red n / 255, and a 5-second sine.
struct TestMedia {
  TestSupport::TempDir dir;
  std::wstring movie;
  std::wstring tone;
  TestMedia() {
    const auto moviePath = dir.path() / "count.avi";
    const auto tonePath = dir.path() / "tone.wav";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=16x16:r=30:d=5,format=rgb24,geq=r='N':g='0':b='0'",
                           "-c:v", "rawvideo", "-pix_fmt", "bgr24", moviePath.string()});
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t)|0.5*sin(2*PI*441*t):s=48000:d=5", "-c:a",
                           "pcm_f32le", tonePath.string()});
    movie = moviePath.wstring();
    tone = tonePath.wstring();
  }
};

class MediaInputsTest : public MediaRenderTest {
 protected:
  static void SetUpTestSuite() {
    MediaRenderTest::SetUpTestSuite();
    media_ = new TestMedia();
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
    MediaRenderTest::TearDownTestSuite();
  }

  void SetUp() override { start(&effects, kSize); }

  // An object of the input on layer 0 over [start, end] playing path.
  template <typename T>
  std::shared_ptr<Edit::Object> place(const std::wstring& path, std::int32_t start, std::int32_t end) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    auto object = section.getScene().createObject(T::kName, 0, start, end);
    input<T>(*object).file.path = path;
    if (object->effects.at(0)->media == Effect::kAudio)
      object->effects.at(1) = Effect::EffectService::Get()->createEffect(SoundMixOutput::kName);
    return object;
  }
  template <typename T>
  static T& input(Edit::Object& object) {
    return dynamic_cast<T&>(*object.effects.at(0));
  }

  // The movie frame number that the whole frame shows.
  static int shownFrame(std::int32_t frame) { return shownNumber(frame); }

  static Effect::NotifyEvent itemChanged(Edit::UpdateSection& section, Edit::Object& object, Effect::EffectItem& item) {
    Effect::NotifyEvent event;
    event.code = Effect::kNotifyItemChanged;
    event.section = &section;
    event.object = &object;
    event.effect = object.effects.at(0);
    event.item = &item;
    return event;
  }

  static TestMedia* media_;
};

TestMedia* MediaInputsTest::media_ = nullptr;

TEST_F(MediaInputsTest, TheFrameShownFollowsRangeSpeedLoopAndReverse) {
  struct Case {
    const char* label;
    double r0, r1, speed;
    bool loop;
    std::int32_t frame;
    int shown;
  };
  const Case cases[] = {
      {"an end of 0 means the media end", 0, 0, 100, false, 45, 45},
      {"range start", 2, 4, 100, false, 15, 75},
      {"the last picture stays after the range", 2, 4, 100, false, 90, 120},
      {"loop wraps to the range start", 2, 4, 100, true, 75, 75},
      {"double speed", 0, 0, 200, false, 20, 40},
      {"reverse plays from the end", 0, 0, -100, false, 30, 120},
      {"reverse loop wraps to the end", 1, 3, -100, true, 61, 89},
  };
  auto object = place<Effect::MovieLoad>(media_->movie, 0, 299);
  auto& movie = input<Effect::MovieLoad>(*object);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      movie.position.setValue(c.r0, 0);
      movie.position.setValue(c.r1, 1);
      movie.speed.setValue(c.speed, 0);
      movie.loop.value = c.loop;
    }
    EXPECT_EQ(shownFrame(c.frame), c.shown);
  }
}

TEST_F(MediaInputsTest, ASoundIsHeardAtItsMediaTimeAndSilentPastTheRange) {
  auto object = place<Effect::AudioLoad>(media_->tone, 30, 200);
  auto& audio = input<Effect::AudioLoad>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    audio.position.setValue(1, 0);
    audio.position.setValue(2, 1);
  }
  // Frame 45 is 0.5 s into the object: media time 1.5 s.
  const std::vector<float> samples = heard(45);
  ASSERT_EQ(samples.size(), 1600u);
  for (std::size_t i = 0; i < samples.size(); i += 97) {
    const double t = 1.5 + static_cast<double>(i) / 48000;
    ASSERT_NEAR(samples[i], kToneAmplitude * std::sin(2 * M_PI * kToneFrequency * t), 1e-4) << i;
  }
  for (float s : heard(95)) ASSERT_EQ(s, 0.0f);  // 2.17 s: past the range
  for (float s : heard(10)) ASSERT_EQ(s, 0.0f);  // before the object
}

TEST_F(MediaInputsTest, ChoosingAFileFitsTheLengthAndAnUnreadableOneIsCleared) {
  auto object = place<Effect::MovieLoad>(L"", 0, 9);
  auto& movie = input<Effect::MovieLoad>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    movie.file.path = media_->movie;
    auto event = itemChanged(section, *object, movie.file);
    EXPECT_TRUE(movie.notifyEvent(event));
  }
  EXPECT_EQ(object->end - object->start + 1, 150);
  EXPECT_EQ(movie.position.getPointValue(1), 5.0);
  EXPECT_EQ(movie.getDisplayName(), L"count.avi");
  EXPECT_FALSE(movie.track.enabled);

  {
    Edit::UpdateSection section = edit().beginUpdate();
    movie.file.path = media_->tone;  // no pictures
    auto event = itemChanged(section, *object, movie.file);
    EXPECT_FALSE(movie.notifyEvent(event));
  }
  EXPECT_TRUE(movie.file.path.empty());
  EXPECT_EQ(object->end - object->start + 1, 150);
}

TEST_F(MediaInputsTest, ASpeedChangeFitsTheLengthInOneUndoStep) {
  auto object = place<Effect::MovieLoad>(media_->movie, 0, 149);
  auto& movie = input<Effect::MovieLoad>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.recordUndo();
    Undo::UndoService::Get()->pushEffectUndoUpdate(object->effects.at(0));
    movie.speed.setValue(50, 0);
    auto event = itemChanged(section, *object, movie.speed);
    EXPECT_TRUE(movie.notifyEvent(event));
  }
  EXPECT_EQ(object->end, 299);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(object->end, 149);
  EXPECT_EQ(movie.speed.getPointValue(0), 100);

  // Below 10 % the length stays.
  Edit::UpdateSection section = edit().beginUpdate();
  movie.speed.setValue(5, 0);
  auto event = itemChanged(section, *object, movie.speed);
  EXPECT_FALSE(movie.notifyEvent(event));
  EXPECT_EQ(object->end, 149);
}

TEST_F(MediaInputsTest, DraggingTheStartEdgeKeepsThePicturesInPlaceInOneUndoStep) {
  auto object = place<Effect::MovieLoad>(media_->movie, 0, 149);
  auto& movie = input<Effect::MovieLoad>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    movie.position.setMovement(Effect::defaultNoMove);
    movie.position.setValue(0, 0);
  }
  const int before = shownFrame(60);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.recordUndo();
    Undo::UndoService::Get()->pushObjectUndoUpdate(object);
    section.getScene().setObjectLength(*object, 120, true);  // start 0 -> 30
    Effect::NotifyEvent event;
    event.code = Effect::kNotifyStartMoved;
    event.section = &section;
    event.object = object.get();
    event.effect = object->effects.at(0);
    event.value = 0;
    EXPECT_TRUE(movie.notifyEvent(event));
  }
  EXPECT_EQ(object->start, 30);
  EXPECT_DOUBLE_EQ(movie.position.getPointValue(0), 1.0);
  EXPECT_EQ(shownFrame(60), before);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(object->start, 0);
  EXPECT_DOUBLE_EQ(movie.position.getPointValue(0), 0.0);
}

TEST_F(MediaInputsTest, TheInformationTooltipDescribesTheFile) {
  auto object = place<Effect::MovieLoad>(media_->movie, 0, 149);
  const std::wstring text = input<Effect::MovieLoad>(*object).getMediaInformation();
  EXPECT_NE(text.find(L"TotalTime: 00:00:05\n"), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(L"Video: 16 x 16 / 30fps / "), std::wstring::npos);
  auto& movie = input<Effect::MovieLoad>(*object);
  EXPECT_DOUBLE_EQ(movie.secondsToFrameNumber(1.0, false), 31);
  EXPECT_DOUBLE_EQ(movie.frameNumberToSeconds(31, false), 1.0);
  EXPECT_DOUBLE_EQ(movie.secondsToFrameNumber(1.0, true), 30);
}

TEST_F(MediaInputsTest, TheYuvMenuSetsTheFocusedMoviesColourSpaceAndRangeWithUndo) {
  auto object = place<Effect::MovieLoad>(media_->movie, 0, 149);
  auto& movie = input<Effect::MovieLoad>(*object);
  edit().setFocusObject(object);
  std::vector<Effect::MenuEntry> menu = movie.getYuvMenu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, L"YUV色空間");
  ASSERT_FALSE(menu[0].subMenu.empty());
  EXPECT_EQ(menu[0].subMenu[0].text, L"自動");
  EXPECT_TRUE(menu[0].subMenu[0].checked);
  EXPECT_EQ(menu[1].text, L"YUVレンジ");
  ASSERT_EQ(menu[1].subMenu.size(), 2u);
  EXPECT_EQ(menu[1].subMenu[1].text, L"Full");
  EXPECT_TRUE(menu[1].enabled);
  EXPECT_TRUE(menu[1].subMenu[0].checked);
  menu[1].subMenu[1].command();
  EXPECT_EQ(movie.yuv.range, 1);
  EXPECT_TRUE(movie.getYuvMenu()[1].subMenu[1].checked);
  if (menu[0].subMenu.size() > 1) {
    menu[0].subMenu[1].command();
    EXPECT_EQ(movie.yuv.colorSpace, 1);
    Undo::UndoService::Get()->undo();
  }
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(movie.yuv.range, 0) << "each choice is one undo step";
  EXPECT_EQ(movie.yuv.colorSpace, 0);
  // A YC48 file has one range: the range menu is greyed.
  movie.isYc48 = true;
  EXPECT_FALSE(movie.getYuvMenu()[1].enabled);
}

}  // namespace
}  // namespace EffectsTesting
