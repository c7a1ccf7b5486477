// The text object drawn on the software device with the shipped fonts, its
// label and dropped text files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "edit/object.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "effects/text_input.h"
#include "input_fixture.h"
#include "media/glyph_font.h"
#include "media/media_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"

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

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::TextInput>(),    builtinRow<Effect::VideoOutput>(), builtinRow<Effect::AudioOutput>(),
    builtinRow<Effect::SimpleOutput>(), builtinRow<SoundMixOutput>(),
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

  // A text object of the Japanese font over frames 0 ... 99, centred in a
  // 200 x 160 scene.
  Effect::TextInput& placeText(const std::wstring& content) {
    resetScene(200, 160);
    auto object = place(Effect::TextInput::kName, 0, 0, 99);
    auto& text = effect<Effect::TextInput>(*object);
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

  static Media::MediaServiceEntry* media_;
  static System::Installer* fonts_;
};

Media::MediaServiceEntry* TextSceneTest::media_ = nullptr;
System::Installer* TextSceneTest::fonts_ = nullptr;

TEST_F(TextSceneTest, TheGlyphsHaveTheFontSizeAndColourOfTheItems) {
  auto& text = placeText(kSquare);
  Resource::GlyphFontFace face;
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

}  // namespace
}  // namespace EffectsTesting
