// The text object drawn on the software device with the shipped fonts, its
// label and dropped text files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "edit/object.h"
#include "edit/shown_frames.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "effects/text_input.h"
#include "input_fixture.h"
#include "media/glyph_font.h"
#include "media/media_services.h"
#include "media/text_draw.h"
#include "script/script_service.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/text.h"

namespace EffectsTesting {
namespace {

TEST(TextInputTest, TheLabelShowsTheFirstHundredUnitsWithVisibleLineBreaks) {
  Effect::TextInput text;
  EXPECT_EQ(text.getDisplayName(), L"テキスト");
  text.text.value = L"一行目\n二\t行";
  EXPECT_EQ(text.getDisplayName(), L"一行目\u23CE二 行");
  text.text.value = std::wstring(150, L'あ');
  EXPECT_EQ(text.getDisplayName(), std::wstring(100, L'あ') + L"...");
  text.text.value = std::wstring(100, L'あ');
  EXPECT_EQ(text.getDisplayName(), std::wstring(100, L'あ'));
  // A character beyond the 16-bit range counts as two units.
  text.text.value = std::wstring(99, L'a') + L"\U0001F600";
  EXPECT_EQ(text.getDisplayName(), std::wstring(99, L'a') + L"...");
}

TEST(TextInputTest, ADroppedTextFileBecomesTheTextAndOnlyTxtFilesAreTaken) {
  TestSupport::TempDir dir;
  const std::filesystem::path file = dir.path() / "memo.TXT";
  std::ofstream(file, std::ios::binary) << "こんにちは\nworld";
  Effect::TextInput text;
  EXPECT_TRUE(text.isSupportedFile(file.wstring()));
  EXPECT_FALSE(text.isSupportedFile(L"a.text"));
  Effect::NotifyEvent drop;
  drop.code = Effect::kNotifyFileDropped;
  const std::wstring path = file.wstring();
  drop.path = path.c_str();
  EXPECT_TRUE(text.notifyEvent(drop));
  EXPECT_EQ(text.text.value, L"こんにちは\nworld");
  // An unreadable file leaves the text.
  const std::wstring missing = (dir.path() / "none.txt").wstring();
  drop.path = missing.c_str();
  EXPECT_FALSE(text.notifyEvent(drop));
  EXPECT_EQ(text.text.value, L"こんにちは\nworld");
}

using TestSupport::builtinRow;

// A filter that records the sub-object each call is for, and drops the
// odd ones when asked.
class RecordingFilter : public TestSupport::StandInEffect<RecordingFilter> {
 public:
  static constexpr const wchar_t* kName = L"recording";
  struct Call {
    std::int32_t index, count, frameShift;
    float x, y, z, rotation;
    std::uint32_t width, height;
  };
  RecordingFilter() : StandInEffect(Effect::kFilter, Effect::kVideo, 1) {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    std::lock_guard hold(mutex);
    calls.push_back({context.index, context.num, context.frameShift, context.ox, context.oy, context.oz, context.rz,
                     image->width, image->height});
    if (dropOdd && context.index % 2 != 0) return nullptr;
    return image;
  }
  static std::vector<Call> take() {
    std::lock_guard hold(mutex);
    return std::move(calls);
  }
  static inline std::mutex mutex;
  static inline std::vector<Call> calls;
  static inline bool dropOdd = false;
};

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::TextInput>(),    builtinRow<Effect::VideoOutput>(), builtinRow<Effect::AudioOutput>(),
    builtinRow<Effect::SimpleOutput>(), builtinRow<SoundMixOutput>(),     builtinRow<RecordingFilter>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

constexpr wchar_t kFont[] = L"Noto Sans CJK JP";
constexpr wchar_t kSquare[] = L"\u25A0";  // a filled square: its ink is its outline

// The box of the pixels near one straight colour and alpha.
struct Ink {
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1, count = 0;
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
};
Ink inkOf(const Frame& frame, float r, float g, float b, float alpha, float tolerance = 0.1f) {
  Ink ink;
  const auto height = static_cast<int>(frame.rgba.size() / 4 / frame.width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const float* p = frame.at(x, y);
      if (std::fabs(p[3] - alpha) > tolerance || p[3] <= 0) continue;
      if (std::fabs(p[0] / p[3] - r) > tolerance || std::fabs(p[1] / p[3] - g) > tolerance ||
          std::fabs(p[2] / p[3] - b) > tolerance)
        continue;
      ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
      ++ink.count;
    }
  return ink;
}

class TextSceneTest : public InputSceneTest {
 protected:
  TextSceneTest() : InputSceneTest(&effects) {}
  // The font list comes from the media layer's installed fonts.
  static void SetUpTestSuite() {
    InputSceneTest::SetUpTestSuite();
    media_ = new Media::MediaServiceEntry();
    fonts_ = new System::Installer(Effect::neighbours().media, static_cast<Effect::MediaServices*>(media_));
  }
  static void TearDownTestSuite() {
    delete fonts_;
    delete media_;
    InputSceneTest::TearDownTestSuite();
  }
  // Script blocks run on the real Lua plugins; the text object takes the
  // default one when the registry makes it.
  void SetUp() override {
    System::acquire<Plugin::ScriptService>();
    InputSceneTest::SetUp();
  }
  void TearDown() override {
    InputSceneTest::TearDown();
    System::release<Plugin::ScriptService>();
    RecordingFilter::take();
    RecordingFilter::dropOdd = false;
  }

  // A text object of the Japanese font over frames 0 ... 99, centred in a
  // 200 x 160 scene.
  Effect::TextInput& placeText(const std::wstring& content) {
    resetScene(200, 160);
    object_ = place(Effect::TextInput::kName, 0, 0, 99);
    auto& text = effect<Effect::TextInput>(*object_);
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    text.font.value = text.font.list->getValue(kFont);
    text.text.value = content;
    return text;
  }
  template <typename Change>
  static void change(Change&& apply) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    apply();
  }

  // The recording filter at the end of the text object's chain.
  void addRecordingFilter() {
    change([&] { object_->effects.push_back(Effect::EffectService::Get()->createEffect(RecordingFilter::kName)); });
  }
  // The item change as the settings window reports it.
  bool notifyChanged(Effect::EffectItem& item) {
    Edit::UpdateSection section = edit().beginUpdate();
    Effect::NotifyEvent event = itemChanged(section, *object_, item);
    return object_->effects.at(0)->notifyEvent(event);
  }
  std::int32_t objectLength() const { return object_->end - object_->start + 1; }

  std::shared_ptr<Edit::Object> object_;
  static Media::MediaServiceEntry* media_;
  static System::Installer* fonts_;
};

Media::MediaServiceEntry* TextSceneTest::media_ = nullptr;
System::Installer* TextSceneTest::fonts_ = nullptr;

TEST_F(TextSceneTest, TheGlyphsHaveTheFontSizeAndColourOfTheItems) {
  auto& text = placeText(kSquare);
  Resource::FontFace face;
  Resource::FontGlyph square(face);
  for (double size : {40.0, 80.0}) {
    SCOPED_TRACE(size);
    change([&] {
      text.size.setValue(size, 0);
      text.color.red = 255, text.color.green = 0, text.color.blue = 0;
      text.alignment.value = 4;  // centred, so that the scene holds it whole
    });
    face.setFont(kFont, static_cast<float>(size), false, false, false, false);
    square.setGlyph(0x25A0);
    const Ink red = inkOf(shown(0), 1, 0, 0, 1);
    EXPECT_NEAR(red.width(), square.advanceX - square.left - square.right, 2);
    EXPECT_NEAR(red.height(), square.advanceY - square.top - square.bottom, 2);
  }
  // An empty text draws nothing.
  change([&] { text.text.value.clear(); });
  EXPECT_EQ(inkOf(shown(0), 1, 0, 0, 1).count, 0);
}

TEST_F(TextSceneTest, TheAlignmentPutsItsAnchorOfTheBlockOnThePosition) {
  auto& text = placeText(std::wstring(kSquare) + kSquare);
  // Where the ink lies against the position (100, 80) on each axis:
  // -1 before it, +1 after it, 0 across it.
  struct Case {
    std::int32_t alignment;
    int x, y;
    bool vertical;
  } cases[] = {{0, 1, 1, false},  {4, 0, 0, false}, {8, -1, -1, false}, {2, -1, 1, false},
               {9, -1, 1, true},  {13, 0, 0, true}, {17, 1, -1, true}};
  const auto expectSide = [](int side, int low, int high, int position) {
    if (side > 0) {
      EXPECT_GE(low, position);
    } else if (side < 0) {
      EXPECT_LE(high, position);
    } else {
      EXPECT_NEAR((low + high) / 2.0, position, 2);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    change([&] { text.alignment.value = c.alignment; });
    const Ink ink = inkOf(shown(0), 1, 1, 1, 1);
    ASSERT_GT(ink.count, 0);
    expectSide(c.x, ink.minX, ink.maxX, 100);
    expectSide(c.y, ink.minY, ink.maxY, 80);
    // Two squares side by side, or one above the other.
    EXPECT_EQ(ink.height() > ink.width(), c.vertical);
  }
}

TEST_F(TextSceneTest, DecorationsDrawInTheSecondaryColourAroundAndBelowTheGlyphs) {
  auto& text = placeText(kSquare);
  change([&] {
    text.shadowColor.red = 0, text.shadowColor.green = 0, text.shadowColor.blue = 255;
  });
  // At size 40: the border shows half its width outside the glyph; the
  // shadow lies 2 pixels right and down at its strength.
  struct Case {
    std::int32_t decoration;
    float outside;  // border pixels beyond the glyph on each side
    float shadowAlpha;
  } cases[] = {{3, 3, 0}, {4, 1.5f, 0}, {5, 4.5f, 0}, {6, 1.5f, 0}, {1, 0, 1}, {2, 0, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoration);
    change([&] { text.decoration.value = c.decoration; });
    const Frame frame = shown(0);
    const Ink glyph = inkOf(frame, 1, 1, 1, 1);
    ASSERT_GT(glyph.count, 0);
    if (c.outside > 0) {
      const Ink border = inkOf(frame, 0, 0, 1, 1);
      ASSERT_GT(border.count, 0);
      EXPECT_NEAR(glyph.minX - border.minX, c.outside, 1);
      EXPECT_NEAR(border.maxX - glyph.maxX, c.outside, 1);
      EXPECT_NEAR(glyph.minY - border.minY, c.outside, 1);
      EXPECT_NEAR(border.maxY - glyph.maxY, c.outside, 1);
    } else {
      const Ink shadow = inkOf(frame, 0, 0, 1, c.shadowAlpha);
      ASSERT_GT(shadow.count, 0);
      EXPECT_NEAR(shadow.maxX - glyph.maxX, 2, 1);
      EXPECT_NEAR(shadow.maxY - glyph.maxY, 2, 1);
      EXPECT_GE(shadow.minX, glyph.minX);  // hidden where the glyph covers it
    }
  }
  // Without a decoration the secondary colour is not used.
  change([&] { text.decoration.value = 0; });
  EXPECT_EQ(inkOf(shown(0), 0, 0, 1, 1, 0.5f).count, 0);
}

// The glyph engine's own cut of a text of the Japanese font at size 40:
// every character with its centre from the block's top-left corner, and
// the block's size.
struct LaidOut {
  std::vector<RecordingFilter::Call> characters;
  float width = 0, height = 0;
};
LaidOut layOut(const std::wstring& content, float lineAlignment, double speed) {
  Media::TextDraw layout(content.c_str(), kFont, 40, 0, 0, true, false, false, false, lineAlignment, 0, 0, 100, speed,
                         {1, 1, 1, 1}, {1, 1, 1, 1});
  layout.drawLines(nullptr);
  LaidOut laid;
  laid.width = std::ceil(layout.maxX + layout.marginLeft + layout.marginRight);
  laid.height = std::ceil(layout.maxY + layout.marginTop + layout.marginBottom);
  Media::ResourceBuffer atlas(static_cast<std::uint32_t>(std::ceil(layout.atlasWidth)),
                              static_cast<std::uint32_t>(std::ceil(layout.atlasHeight)));
  layout.perCharacter = true;
  layout.draw(atlas);
  layout.splitCharacters(atlas, [&](std::unique_ptr<Media::ResourceBuffer> image, std::int32_t index, float time,
                                    float x, float y, float z) {
    laid.characters.push_back(
        {index, 0, static_cast<std::int32_t>(std::lround(30 * time)), x, y, z, 0, image->width, image->height});
  });
  return laid;
}

TEST_F(TextSceneTest, ControlTagsChangeColourSizeAndPosition) {
  auto& text = placeText(L"");
  // A white square, then a red one after the tags, centred in the scene.
  change([&] { text.alignment.value = 4; });
  const auto squares = [&](const std::wstring& tags) {
    change([&] { text.text.value = std::wstring(kSquare) + L"<#ff0000>" + tags + kSquare; });
    const Frame frame = shown(0);
    return std::make_pair(inkOf(frame, 1, 1, 1, 1), inkOf(frame, 1, 0, 0, 1));
  };
  auto [white, red] = squares(L"");
  ASSERT_GT(white.count, 0);
  ASSERT_GT(red.count, 0);
  EXPECT_GT(red.minX, white.maxX);
  EXPECT_NEAR(red.height(), white.height(), 1);
  // "<s*2>" doubles the size.
  std::tie(white, red) = squares(L"<s*2>");
  EXPECT_NEAR(red.height(), 2 * white.height(), 2);
  EXPECT_NEAR(red.width(), 2 * white.width(), 2);
  // "<p0,60>" moves the pen to the start, 60 pixels down.
  std::tie(white, red) = squares(L"<p0,60>");
  EXPECT_NEAR(red.minX, white.minX, 1);
  EXPECT_NEAR(red.minY - white.minY, 60, 1);
  // "<#>" returns to the base colour.
  std::tie(white, red) = squares(L"<#>");
  EXPECT_EQ(red.count, 0);
}

TEST_F(TextSceneTest, ScriptBlocksAreReplacedByWhatTheirScriptsShow) {
  auto& text = placeText(L"");
  struct Case {
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {L"Time:<?=1+2?>", L"Time:3"},
      {L"a<?mes('b') mes('c')?>d", L"abcd"},
      {L"<?n=(n or 0)+1 mes(n)?>,<?n=(n or 0)+1 mes(n)?>", L"1,1"},  // both take the first output
      {L"x<?error('no')?>y", L"xy"},
      {L"<?=1?", L"<?=1?"},
      {L"no blocks", L"no blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << System::toUtf8(c.text));
    change([&] { text.text.value = c.text; });
    EXPECT_EQ(text.expandScript(nullptr), c.shown);
  }
  const auto warnings = log_.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u) << warnings.at(0).message;
  EXPECT_EQ(warnings.at(0).tag, "Effect::TextInput::expandScript");
  // The output is what is drawn.
  change([&] { text.text.value = L"A<?=1+2?>"; });
  const Frame withBlock = shown(0);
  change([&] { text.text.value = L"A3"; });
  EXPECT_EQ(shown(0).rgba, withBlock.rgba);
}

// Two text objects whose blocks fail alike are told apart in the log: each
// warning names its object as its box would.
TEST_F(TextSceneTest, FailingBlocksOfTwoObjectsAreToldApartInTheLog) {
  placeText(L"<?error('broken')?>x");
  std::shared_ptr<Edit::Object> second = place(Effect::TextInput::kName, 2, 0, 49);
  change([&] { effect<Effect::TextInput>(*second).text.value = L"<?error('broken')?>y"; });
  log_.clear();
  shown(0);
  std::vector<std::string> lines;
  for (const auto& entry : log_.ofType("WARN"))
    if (entry.tag == "Effect::TextInput::expandScript") lines.push_back(entry.message);
  ASSERT_EQ(lines.size(), 2u);
  std::sort(lines.begin(), lines.end());
  const std::shared_ptr<Edit::Object> objects[] = {object_, second};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string named = "script exception: " + System::toUtf8(Edit::shownObjectWithFrames(*objects[i])) + " : ";
    EXPECT_EQ(lines[i].rfind(named, 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find("broken"), std::string::npos) << lines[i];
  }
}

// A line wider than the largest side is cut about its middle: the square
// between two long runs of wide spaces is still drawn in the middle of the
// frame, and the object is named once in a warning.
TEST_F(TextSceneTest, ALineWiderThanTheLargestSideKeepsItsMiddleAndIsNamed) {
  const std::wstring spaces(120, L'\u3000');
  auto& text = placeText(spaces + kSquare + spaces);
  change([&] {
    text.size.setValue(100, 0);
    text.color.red = 255, text.color.green = 0, text.color.blue = 0;
    text.alignment.value = 4;
  });
  for (std::int32_t frame = 0; frame < 2; ++frame) {
    const Ink red = inkOf(shown(frame), 1, 0, 0, 1);
    ASSERT_GT(red.count, 0) << "the square is drawn";
    EXPECT_NEAR((red.minX + red.maxX) / 2.0, 100, 2);
  }
  const char kCut[] = "画像が最大サイズ(16384x16384)を超えたため切り取られました";
  // Drawn, so warned of, never an error.
  for (const auto& entry : log_.ofType("ERROR")) EXPECT_EQ(entry.message.find(kCut), std::string::npos) << entry.message;
  std::vector<std::string> boxes;
  for (const auto& entry : log_.ofType("WARN"))
    if (entry.tag == "System::Notice::showWarning" && entry.message.find(kCut) != std::string::npos)
      boxes.push_back(entry.message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(System::toUtf8(Edit::shownObjectWithFrames(*object_))), std::string::npos) << boxes[0];
}

TEST_F(TextSceneTest, CharactersBecomeSubObjectsWhereTheGlyphEngineLaidThemOut) {
  const std::wstring content = L"■あ\nA■";
  auto& text = placeText(content);
  addRecordingFilter();
  change([&] {
    text.perCharacter.value = true;
    text.speed.setValue(10, 0);
    text.alignment.value = 4;
  });
  // Centred: the block's top-left corner lies half its size before the
  // position.
  LaidOut layout = layOut(content, 0.5f, 10);
  std::vector<RecordingFilter::Call>& laid = layout.characters;
  for (auto& c : laid) c.x -= layout.width / 2, c.y -= layout.height / 2;
  ASSERT_EQ(laid.size(), 4u);

  // At 1 s every character shows, at its place, delayed by its appearance.
  const Frame all = shown(30);
  std::vector<RecordingFilter::Call> calls = RecordingFilter::take();
  ASSERT_EQ(calls.size(), laid.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].index, laid[i].index);
    EXPECT_EQ(calls[i].count, 4);
    EXPECT_EQ(calls[i].frameShift, 3 * laid[i].index);
    EXPECT_FLOAT_EQ(calls[i].x, laid[i].x);
    EXPECT_FLOAT_EQ(calls[i].y, laid[i].y);
    EXPECT_EQ(calls[i].width, laid[i].width);
    EXPECT_EQ(calls[i].height, laid[i].height);
  }
  // Drawn one by one, the characters make the picture of the whole block.
  change([&] { text.perCharacter.value = false; });
  const Frame whole = shown(30);
  RecordingFilter::take();
  const Ink pieces = inkOf(all, 1, 1, 1, 1, 0.3f), block = inkOf(whole, 1, 1, 1, 1, 0.3f);
  EXPECT_NEAR(pieces.count, block.count, block.count / 20);
  EXPECT_NEAR(pieces.minX, block.minX, 1);
  EXPECT_NEAR(pieces.maxX, block.maxX, 1);
  EXPECT_NEAR(pieces.minY, block.minY, 1);
  EXPECT_NEAR(pieces.maxY, block.maxY, 1);

  // Characters not yet shown are not drawn; the filter sees each index.
  change([&] { text.perCharacter.value = true; });
  RecordingFilter::dropOdd = true;
  const Frame early = shown(4);  // 0.133 s: the first two
  calls = RecordingFilter::take();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].index, 0);
  EXPECT_EQ(calls[1].index, 1);
  const Ink shownInk = inkOf(early, 1, 1, 1, 1);
  ASSERT_GT(shownInk.count, 0);
  // Only the square at index 0 is left.
  EXPECT_GE(shownInk.minX, 100 + laid[0].x - laid[0].width / 2.0 - 1);
  EXPECT_LE(shownInk.maxX, 100 + laid[0].x + laid[0].width / 2.0 + 1);
}

TEST_F(TextSceneTest, CharactersAlongThePathFollowItsPositionAndDirection) {
  const std::wstring content = L"■■■■";
  auto& text = placeText(content);
  addRecordingFilter();
  change([&] {
    text.perCharacter.value = true;
    text.alongPath.value = true;
    text.alignment.value = 0;
    // The output moves from (-60, -60) to (60, 60) over the object.
    auto& output = dynamic_cast<Effect::BasicOutput&>(*object_->effects.at(1));
    for (Effect::EffectItemNumber* item : {&output.x, &output.y}) {
      item->setMovement(Effect::defaultLinearSpeed);
      item->values.assign(2, 0);
      item->setValue(-60, 0);
      item->setValue(60, 1);
    }
  });
  text.updateItemState();
  EXPECT_TRUE(text.alongPath.enabled);
  const LaidOut layout = layOut(content, 0, 0);
  shown(10);
  const std::vector<RecordingFilter::Call> calls = RecordingFilter::take();
  ASSERT_EQ(calls.size(), layout.characters.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    const RecordingFilter::Call& call = calls[i];
    const RecordingFilter::Call& laid = layout.characters[i];
    // Where the path is when the character's start along the text is
    // reached, turned with the path (45 degrees); the character's offset
    // across the text turns with it.
    const float along = -60 + 120 * std::clamp(laid.x / layout.width, 0.0f, 1.0f);
    EXPECT_NEAR(call.rotation, 45, 0.01);
    EXPECT_NEAR((call.x + call.y) / 2, along, 0.01);
    EXPECT_NEAR((call.y - call.x) / std::sqrt(2.0f), laid.y, 0.01);
  }
  // Without "文字毎に個別オブジェクト" the path choice is off.
  change([&] { text.perCharacter.value = false; });
  text.updateItemState();
  EXPECT_FALSE(text.alongPath.enabled);
}

// The layout's bound for a test.
struct CharacterBound {
  explicit CharacterBound(std::size_t bound) : previous(Media::TextDraw::setCharacterBound(bound)) {}
  ~CharacterBound() { Media::TextDraw::setCharacterBound(previous); }
  std::size_t previous;
};

// 4 MiB of short lines, seconds of layout.
std::wstring hugeText() {
  std::wstring lines;
  for (std::size_t n = 0; n < (std::size_t{4} << 20) / 5; ++n) lines += std::wstring(4, kSquare[0]) + L"\n";
  return lines;
}

int toldTooLong(const TestSupport::LogCapture& log) {
  int told = 0;
  for (const auto& entry : log.ofType("ERROR"))
    told += entry.tag == "Dialog::showError" && entry.message.find("テキストが100,000文字を超えるため") != std::string::npos;
  return told;
}

// Numbered lines of squares up to so many characters, in red.
std::wstring numberedLines(std::size_t characters) {
  std::wstring text = L"<#ff0000>";
  for (int n = 0; text.size() < characters; ++n) text += std::wstring(290, kSquare[0]) + std::to_wstring(n) + L"\n";
  return text;
}

// A text object of small squares that ends at the frame's centre
// ("右寄せ[下]"): where its layout stopped shows.
class TextEndTest : public TextSceneTest {
 protected:
  Frame endOf(const std::wstring& text) {
    auto& object = placeText(text);
    change([&] {
      object.alignment.value = 8;
      object.size.setValue(10, 0);
    });
    return shown(0);
  }
};

// A text far longer than a frame may take to lay out (16 MiB of it takes
// minutes) is cut at its bound: the frame shows exactly the text's start up
// to the bound, and the user is told once, not on every frame, also when
// it opens with thousands of "<" that open no tag (each is looked at
// briefly: a tag ends within 256 characters, see text_draw_test).
TEST_F(TextEndTest, AHugeTextIsCutAtItsBoundAndToldOnce) {
  constexpr std::size_t kBound = 20000;
  const CharacterBound bound(kBound);
  const std::wstring text = numberedLines(std::size_t{4} << 20);
  const Frame whole = endOf(text.substr(0, kBound));
  EXPECT_GT(inkOf(whole, 1, 0, 0, 1).count, 0);
  EXPECT_EQ(toldTooLong(log_), 0);
  EXPECT_EQ(endOf(text).rgba, whole.rgba) << "cut where the bound is";
  EXPECT_EQ(shown(1).rgba, whole.rgba);
  EXPECT_EQ(toldTooLong(log_), 1);

  log_.clear();
  std::wstring opens;
  while (opens.size() < kBound) opens += L"<@";
  endOf(opens + L">" + text);
  EXPECT_EQ(toldTooLong(log_), 1);
}

// Busy threads for their life, so that the machine runs several threads
// for each core: the machine under load. What already runs counts, so that
// on a machine that is busy already a frame is not slowed many times over
// (it would then wait minutes).
class BusyLoops {
 public:
  BusyLoops() {
    const unsigned wanted = 4 * std::max(1u, std::thread::hardware_concurrency());
    double running[1] = {0};
    const unsigned already = getloadavg(running, 1) == 1 ? static_cast<unsigned>(std::max(0.0, running[0])) : 0;
    for (unsigned i = already; i < wanted; ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// What a file output gets (a frame of its own) does not depend on how busy
// the machine is: a text that takes its layout seconds under load is laid
// out whole, as on an idle machine.
TEST_F(TextEndTest, AnExportedTextIsTheSameOnABusyMachine) {
  const std::wstring text = numberedLines(Media::TextDraw::kDefaultCharacterBound / 2);
  const Frame idle = endOf(text);
  Frame busy;
  {
    const BusyLoops loops;
    busy = shown(0);
  }
  EXPECT_GT(inkOf(idle, 1, 0, 0, 1).count, 0);
  EXPECT_EQ(busy.rgba, idle.rgba);
  EXPECT_EQ(toldTooLong(log_), 0);
}

// An edit does not wait for a huge text's layout: the preview frame gives
// way, as its scripts do, and is drawn again after the edit; giving way is
// no cut text to tell of.
TEST_F(TextSceneTest, AnEditStopsAHugeTextsLayoutAndItsFrameIsDrawnAgain) {
  const CharacterBound bound(SIZE_MAX);
  auto& text = placeText(hugeText());
  log_.clear();
  struct Shown {
    std::mutex mutex;
    std::vector<std::vector<float>> frames;
  };
  auto shown = std::make_shared<Shown>();
  render().videoWorker.requestRenderingFrame(Render::RenderTaskType::Preview, 0,
                                             [shown](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                               std::vector<float> rgba = pixels(*target.texture);
                                               std::lock_guard lock(shown->mutex);
                                               shown->frames.push_back(std::move(rgba));
                                             });
  // Under way: the layout of millions of characters takes far longer. (A
  // frame not started by then is drawn after the edit all the same.)
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  change([&] { text.text.value = L"ab"; });
  ASSERT_TRUE(TestSupport::eventually(
      [&] {
        std::lock_guard lock(shown->mutex);
        return !shown->frames.empty();
      },
      std::chrono::seconds(60)));
  render().videoWorker.getRequestThread().flush();
  const std::vector<float> after = this->shown(0).rgba;
  std::lock_guard lock(shown->mutex);
  ASSERT_EQ(shown->frames.size(), 1u) << "the frame that gave way is not shown";
  EXPECT_EQ(shown->frames[0], after) << "the frame shown is the one drawn after the edit";
  EXPECT_EQ(toldTooLong(log_), 0);
}

TEST_F(TextSceneTest, TheLengthFollowsTheTimeTheTextNeedsToAppear) {
  auto& text = placeText(L"0123456789");
  change([&] { text.autoLength.value = true; });
  // Speed 0 shows everything at once: the length stays.
  EXPECT_FALSE(notifyChanged(text.autoLength));
  EXPECT_EQ(objectLength(), 100);
  change([&] { text.speed.setValue(10, 0); });
  EXPECT_TRUE(notifyChanged(text.speed));
  EXPECT_EQ(objectLength(), 30);
  // Waits count; a script block's output is part of the text.
  change([&] { text.text.value = L"01234<w1><?mes('56789')?>"; });
  EXPECT_TRUE(notifyChanged(text.text));
  EXPECT_EQ(objectLength(), 60);
  // Off, or with a moving speed, the length is left alone.
  change([&] { text.autoLength.value = false; });
  EXPECT_FALSE(notifyChanged(text.text));
  change([&] {
    text.autoLength.value = true;
    text.speed.setMovement(Effect::defaultLinearSpeed);
  });
  EXPECT_FALSE(notifyChanged(text.speed));
  EXPECT_EQ(objectLength(), 60);
}

}  // namespace
}  // namespace EffectsTesting
