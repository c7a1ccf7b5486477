// The text object's layout and drawing: reveal timing, inline tags,
// vertical text, alignment, strike-out, borders and shadows, colour
// glyphs, and the drawing into GPU images with per-character cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/direct2d_service.h"
#include "media/gpu_image.h"
#include "media/text_draw.h"
#include "media_fixture.h"
#include "system/service.h"
#include "system/setting_values.h"

namespace {

namespace Glyph = Platform::Glyph;

// Records what the drawer draws.
class Recorder final : public Media::GlyphTarget {
 public:
  struct Geometry {
    bool hasFill, hasStroke;
    Glyph::Color fill, stroke;
    float width, x, y;
  };
  struct Line {
    float x0, y0, x1, y1, width;
    Glyph::Color color;
  };
  void drawGeometry(const Glyph::GlyphOutline&, const Glyph::Color* fill, float x, float y, const Glyph::Color* stroke,
                    float width, Glyph::StrokeStyle) override {
    geometries.push_back({fill != nullptr, stroke != nullptr, fill ? *fill : Glyph::Color{}, stroke ? *stroke : Glyph::Color{},
                          width, x, y});
  }
  void drawLine(float x0, float y0, float x1, float y1, const Glyph::Color& color, float width,
                Glyph::StrokeStyle) override {
    lines.push_back({x0, y0, x1, y1, width, color});
  }
  void drawColorBitmap(const Glyph::ColorGlyphRun&) override { ++bitmaps; }

  std::vector<Geometry> geometries;
  std::vector<Line> lines;
  int bitmaps = 0;
};

struct Options {
  std::wstring font = L"DejaVu Sans";
  float size = 20.0f, border = 0.0f, shadow = 0.0f;
  bool vertical = false;
  float alignment = 0.0f, letterSpacing = 0.0f, lineSpacing = 0.0f;
  double elapsed = 100.0, speed = 0.0;
};

const System::RGBA kWhite{1, 1, 1, 1};
const System::RGBA kBlack{0, 0, 0, 1};

// The default family, and the font manager that faces resolve through.
struct Fonts {
  Fonts() {
    Setting::defaultFontFamily = L"Noto Sans CJK JP";
    System::acquire<Media::Direct2DService>();
  }
  ~Fonts() {
    System::release<Media::Direct2DService>();
    Setting::defaultFontFamily.clear();
  }
};

class TextDrawTest : public ::testing::Test {
 protected:
  Fonts fonts_;

  std::unique_ptr<Media::TextDraw> make(const std::wstring& text, const Options& o = {}) {
    texts_.push_back(std::make_unique<std::wstring>(text));
    return std::make_unique<Media::TextDraw>(texts_.back()->c_str(), o.font, o.size, o.border, o.shadow, false, false,
                                             false, o.vertical, o.alignment, o.letterSpacing, o.lineSpacing,
                                             o.elapsed, o.speed, kWhite, kBlack);
  }
  // Both passes; what the drawing pass drew.
  Recorder run(const std::wstring& text, const Options& o = {}) {
    auto draw = make(text, o);
    draw->drawLines(nullptr);
    Recorder recorder;
    draw->drawLines(&recorder);
    return recorder;
  }
  float measureWidth(const std::wstring& text, const Options& o = {}) {
    auto draw = make(text, o);
    draw->drawLines(nullptr);
    return draw->maxX;
  }

  std::vector<std::unique_ptr<std::wstring>> texts_;
};

bool sameColor(const Glyph::Color& a, const System::RGBA& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(TextDrawTest, CharactersAppearAtTheirTime) {
  Options o;
  o.speed = 10;
  struct Case {
    std::wstring text;
    double elapsed;
    std::size_t drawn;
  };
  for (const Case& c : {Case{L"abcdef", 0.25, 3}, Case{L"a<w1>bcdef", 1.05, 1}, Case{L"a<w1>bcdef", 1.15, 2},
                        Case{L"abcde<w*0.5>fg", 2.99, 5}, Case{L"abcde<w*0.5>fg", 3.01, 6},
                        Case{L"ab<r1>cd", 1.15, 3}, Case{L"ab<r1>c<r>de", 1.25, 4}, Case{L"ab\ncd", 0.25, 3}}) {
    o.elapsed = c.elapsed;
    EXPECT_EQ(run(c.text, o).geometries.size(), c.drawn) << c.text << " at " << c.elapsed;
  }
  auto draw = make(L"abc<w2>d", o);
  draw->drawLines(nullptr);
  EXPECT_EQ(draw->characterCount, 4);
  EXPECT_NEAR(draw->displayClock, 2.4, 1e-9);
  EXPECT_TRUE(draw->passComplete);
}

// A tag is looked for no further than 256 characters past its "<", so
// that many "<" which open no tag cost little each: a font tag that closes
// within them is taken, one that closes a character later is text.
TEST_F(TextDrawTest, ATagEndsWithin256CharactersOfItsStart) {
  const auto fontTag = [](std::size_t name) { return L"<@" + std::wstring(name, L'x') + L">y"; };
  EXPECT_EQ(run(fontTag(254)).geometries.size(), 1u) << "the tag is taken";
  EXPECT_EQ(run(fontTag(255)).geometries.size(), 255u + 4) << "the tag is drawn as text";
}

TEST_F(TextDrawTest, ClearTagRemovesWhatCameBefore) {
  const Recorder cleared = run(L"ab<c>\ncd");
  const Recorder alone = run(L"cd");
  ASSERT_EQ(cleared.geometries.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(cleared.geometries[i].x, alone.geometries[i].x) << "starts at the top left";
    EXPECT_FLOAT_EQ(cleared.geometries[i].y, alone.geometries[i].y);
  }
  auto draw = make(L"ab<c>\ncd");
  draw->drawLines(nullptr);
  EXPECT_EQ(draw->firstVisibleIndex, 2);
  EXPECT_EQ(draw->characterCount, 4);

  // A clear that is not reached yet leaves the first characters.
  Options o;
  o.elapsed = 0.5;
  const Recorder early = run(L"ab<c1>cd", o);
  const Recorder ab = run(L"ab");
  ASSERT_EQ(early.geometries.size(), 2u);
  EXPECT_FLOAT_EQ(early.geometries[1].x, ab.geometries[1].x);
}

TEST_F(TextDrawTest, ColourTagsStartFromTheBaseColours) {
  const System::RGBA red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const Recorder colours = run(L"<#ff0000>a<#>b<#,0000ff>c<#nothing,00ff00>d");
  ASSERT_EQ(colours.geometries.size(), 4u);
  EXPECT_TRUE(sameColor(colours.geometries[0].fill, red));
  EXPECT_TRUE(sameColor(colours.geometries[0].stroke, kBlack));
  EXPECT_TRUE(sameColor(colours.geometries[1].fill, kWhite));
  EXPECT_TRUE(sameColor(colours.geometries[2].fill, kWhite));
  EXPECT_TRUE(sameColor(colours.geometries[2].stroke, blue));
  EXPECT_TRUE(sameColor(colours.geometries[3].fill, kWhite)) << "an unknown name keeps the base colour";
  EXPECT_TRUE(sameColor(colours.geometries[3].stroke, {0, 1, 0, 1}));
}

TEST_F(TextDrawTest, SizeAndFontTags) {
  const float m20 = measureWidth(L"M");
  Options o40, o1000, cjk20, cjk40;
  o40.size = 40;
  o1000.size = 1000;
  cjk20.font = cjk40.font = L"Noto Sans CJK JP";
  cjk40.size = 40;
  EXPECT_NEAR(measureWidth(L"<s*2>M"), measureWidth(L"M", o40), 0.01f);
  o40.size = 30;
  EXPECT_NEAR(measureWidth(L"<s+10>M"), measureWidth(L"M", o40), 0.01f);
  EXPECT_NEAR(measureWidth(L"<s2000>M"), measureWidth(L"M", o1000), 0.1f);
  EXPECT_NEAR(measureWidth(L"<s-100>M"), m20 / 20.0f, 0.01f) << "clamped to 1";
  // An empty size returns to the base size and keeps the current font.
  EXPECT_NEAR(measureWidth(L"<s*2,Noto Sans CJK JP>M<s>M"), measureWidth(L"M", cjk40) + measureWidth(L"M", cjk20),
              0.01f);
  EXPECT_NEAR(measureWidth(L"<@Noto Sans CJK JP>M<@>M"), measureWidth(L"M", cjk20) + m20, 0.01f);
  // A larger face raises the line.
  auto draw = make(L"a<s40>b<s>\nc");
  draw->drawLines(nullptr);
  auto plain = make(L"a\nc");
  plain->drawLines(nullptr);
  EXPECT_NEAR(draw->maxY - plain->maxY, plain->maxY / 2, 0.01f);
}

TEST_F(TextDrawTest, ItalicLeansEvenWithoutAnItalicFace) {
  // The default family has no italic face: its upright one is slanted, so
  // the top of an I reaches past its advance into the right margin.
  Options o;
  o.font = L"Noto Sans CJK JP";
  auto upright = make(L"I", o);
  upright->drawLines(nullptr);
  auto italic = make(L"<s,,I>I", o);
  italic->drawLines(nullptr);
  EXPECT_NEAR(italic->maxX, upright->maxX, 1e-4f);
  EXPECT_GT(italic->marginRight, upright->marginRight + 2.0f);
}

TEST_F(TextDrawTest, TextThatIsNotATagIsDrawn) {
  struct Case {
    std::wstring text;
    std::size_t drawn;
  };
  for (const Case& c : {Case{L"<p10>a", 6}, Case{L"<x>a", 4}, Case{L"<s.>a", 5}, Case{L"<w>a", 4},
                        Case{L"<#ff0000", 8}, Case{L"a<", 2}, Case{L"<p10,20>a", 1}, Case{L"<s10,,BIS,2>a", 1}}) {
    EXPECT_EQ(run(c.text).geometries.size(), c.drawn) << c.text;
  }
  const Recorder moved = run(L"<p10,20>a<p+5,-5,3>b");
  const Recorder plain = run(L"a");
  EXPECT_FLOAT_EQ(moved.geometries[0].x, plain.geometries[0].x + 10);
  EXPECT_FLOAT_EQ(moved.geometries[0].y, plain.geometries[0].y + 20);
  EXPECT_FLOAT_EQ(moved.geometries[1].y, plain.geometries[0].y + 15);
}

TEST_F(TextDrawTest, EmptyTextCountsNothing) {
  for (const wchar_t* text : {L"", L"<#ff0000>\n<w1>\n<s30>", L"\r\t"}) {
    auto draw = make(text);
    draw->drawLines(nullptr);
    EXPECT_EQ(draw->characterCount, 0) << text;
    Recorder recorder;
    draw->drawLines(&recorder);
    EXPECT_TRUE(recorder.geometries.empty());
  }
}

TEST_F(TextDrawTest, SurrogatePairsAndColourGlyphs) {
  Options o;
  o.speed = 10;
  o.elapsed = 0.05;
  auto pair = make(L"\xD83D\xDE00x", o);
  pair->drawLines(nullptr);
  EXPECT_EQ(pair->characterCount, 2);
  EXPECT_NEAR(pair->displayClock, 0.2, 1e-9);

  Options emoji;
  emoji.font = L"Noto Color Emoji";
  emoji.border = 0.1f;
  emoji.shadow = 1.0f;
  const Recorder coloured = run(L"\xD83D\xDE00\U0001F600", emoji);
  EXPECT_EQ(coloured.bitmaps, 2);
  EXPECT_TRUE(coloured.geometries.empty()) << "no border or shadow";
}

TEST_F(TextDrawTest, VerticalLinesRunFromRightToLeft) {
  Options o;
  o.vertical = true;
  o.font = L"Noto Sans CJK JP";
  const Recorder columns = run(L"漢字\n語", o);
  ASSERT_EQ(columns.geometries.size(), 3u);
  EXPECT_GT(columns.geometries[0].x, columns.geometries[2].x);
  EXPECT_FLOAT_EQ(columns.geometries[0].x, columns.geometries[1].x);
  EXPECT_LT(columns.geometries[0].y, columns.geometries[1].y);
  auto draw = make(L"漢字\n語", o);
  draw->drawLines(nullptr);
  EXPECT_NEAR(draw->maxX, 40.0f, 0.01f) << "two columns of the size";
  EXPECT_NEAR(draw->maxY, 40.0f, 0.01f) << "two characters of the size";
}

TEST_F(TextDrawTest, LineAlignmentCentresAgainstTheLongestLine) {
  Options o;
  o.alignment = 0.5f;
  const Recorder centred = run(L"MMMM\nMM", o);
  const float m = measureWidth(L"M");
  ASSERT_EQ(centred.geometries.size(), 6u);
  EXPECT_NEAR(centred.geometries[4].x - centred.geometries[0].x, m, 0.01f);
  o.alignment = 1.0f;
  const Recorder right = run(L"MMMM\nMM", o);
  EXPECT_NEAR(right.geometries[4].x - right.geometries[0].x, 2 * m, 0.01f);
}

TEST_F(TextDrawTest, StrikeOutJoinsItsGlyphs) {
  const Recorder joined = run(L"<s20,,S>ab");
  ASSERT_EQ(joined.lines.size(), 1u);
  EXPECT_NEAR(joined.lines[0].x1 - joined.lines[0].x0, measureWidth(L"ab"), 0.01f);
  EXPECT_EQ(joined.lines[0].y0, joined.lines[0].y1);
  EXPECT_EQ(run(L"<s20,,S>a<#ff0000>b").lines.size(), 2u) << "a colour tag ends the segment";
  EXPECT_EQ(run(L"<s20,,S>a\nb").lines.size(), 2u);
  EXPECT_TRUE(run(L"<s20,,B>ab").lines.empty());

  Options bordered;
  bordered.border = 0.1f;
  bordered.shadow = 0.5f;
  const Recorder outlined = run(L"<s20,,S>ab", bordered);
  // Shadow, border, then the text-coloured line, pulled in by half the border.
  ASSERT_EQ(outlined.lines.size(), 3u);
  EXPECT_FLOAT_EQ(outlined.lines[1].width, outlined.lines[2].width + 2.0f);
  EXPECT_FLOAT_EQ(outlined.lines[2].x0, outlined.geometries[1].x + 1.0f);
  EXPECT_FLOAT_EQ(outlined.lines[0].y0, outlined.lines[2].y0 + 1.0f) << "shadow offset is 0.05 x size";
  EXPECT_FLOAT_EQ(outlined.lines[1].color.a, 0.5f);
}

TEST_F(TextDrawTest, BordersShadowsAndMargins) {
  Options o;
  o.border = 0.1f;
  o.shadow = 0.5f;
  const Recorder shadowed = run(L"a", o);
  ASSERT_EQ(shadowed.geometries.size(), 2u);
  EXPECT_FLOAT_EQ(shadowed.geometries[0].x, shadowed.geometries[1].x + 1.0f);
  EXPECT_FLOAT_EQ(shadowed.geometries[0].fill.a, 0.5f) << "the shadow's alpha is the secondary colour's x strength";
  EXPECT_FLOAT_EQ(shadowed.geometries[1].width, 2.0f);
  EXPECT_TRUE(sameColor(shadowed.geometries[1].fill, kWhite));

  auto draw = make(L"a", o);
  draw->drawLines(nullptr);
  // padding = border / 2 + 1 = 2, plus the shadow offset 1 on the far side
  Resource::FontFace font;
  font.setFont(L"DejaVu Sans", 20, false, false, false, false);
  Resource::FontGlyph a(font);
  a.setGlyph('a');
  EXPECT_FLOAT_EQ(draw->marginLeft, std::max(0.0f, 2.0f - a.left));
  EXPECT_FLOAT_EQ(draw->marginRight, std::max(0.0f, 3.0f - a.right));
  EXPECT_FLOAT_EQ(draw->marginTop, std::max(0.0f, 2.0f - a.top));
  EXPECT_FLOAT_EQ(draw->marginBottom, std::max(0.0f, 3.0f - a.bottom));
  // The glyph is drawn inside the margins.
  EXPECT_FLOAT_EQ(shadowed.geometries[1].x, draw->marginLeft);
}

class TextDrawGpuTest : public MediaTesting::MediaGpuTest {
 protected:
  Fonts fonts_;
  static std::unique_ptr<Media::ResourceBuffer> imageFor(const Media::TextDraw& draw) {
    const auto w = static_cast<std::uint32_t>(std::ceil(draw.maxX + draw.marginLeft + draw.marginRight));
    const auto h = static_cast<std::uint32_t>(std::ceil(draw.maxY + draw.marginTop + draw.marginBottom));
    return image(w, h, std::vector<float>(w * h * 4, 0.0f));
  }
};

TEST_F(TextDrawGpuTest, DrawsPremultipliedGlyphsIntoTheImage) {
  const std::wstring text = L"I";
  Media::TextDraw draw(text.c_str(), L"DejaVu Sans", 24, 0, 0, false, false, false, false, 0, 0, 0, 10, 0,
                       {1, 0, 0, 1}, kBlack);
  draw.drawLines(nullptr);
  auto target = imageFor(draw);
  draw.draw(*target);
  const std::vector<float> rgba = pixels(*target->texture);
  int covered = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    EXPECT_NEAR(rgba[i], rgba[i + 3], 0.01f) << "red, premultiplied";
    EXPECT_EQ(rgba[i + 1], 0.0f);
    if (rgba[i + 3] > 0.99f) ++covered;
  }
  EXPECT_GT(covered, 10) << "the stem of the I is solid";
}

TEST_F(TextDrawGpuTest, ColourEmojiKeepTheirColours) {
  const std::wstring text = L"\U0001F600";
  Media::TextDraw draw(text.c_str(), L"Noto Color Emoji", 32, 0.1f, 1.0f, true, false, false, false, 0, 0, 0, 10, 0,
                       kWhite, kBlack);
  draw.drawLines(nullptr);
  auto target = imageFor(draw);
  draw.draw(*target);
  const std::vector<float> rgba = pixels(*target->texture);
  int yellow = 0, dark = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 3] < 0.9f) continue;
    if (rgba[i] > 0.8f && rgba[i + 1] > 0.5f && rgba[i + 2] < 0.3f) ++yellow;
    if (rgba[i] < 0.5f && rgba[i + 2] < 0.3f) ++dark;
  }
  EXPECT_GT(yellow, 100);
  EXPECT_GT(dark, 5);
}

TEST_F(TextDrawGpuTest, EmptyTextLeavesTheImageAlone) {
  const std::wstring text = L"<w1>\n";
  Media::TextDraw draw(text.c_str(), L"", 24, 0, 0, false, false, false, false, 0, 0, 0, 10, 0, kWhite, kBlack);
  draw.drawLines(nullptr);
  auto target = image(4, 4, std::vector<float>(64, 0.5f));
  draw.draw(*target);
  EXPECT_EQ(pixels(*target->texture), std::vector<float>(64, 0.5f));
}

TEST_F(TextDrawGpuTest, PerCharacterCellsAreCutOutOfTheAtlas) {
  const std::wstring text = L"ab\nc";
  Media::TextDraw draw(text.c_str(), L"DejaVu Sans", 20, 0.1f, 0, false, false, false, false, 0, 0, 0, 10, 0, kWhite,
                       kBlack);
  draw.drawLines(nullptr);
  ASSERT_EQ(draw.characterCount, 3);
  const auto w = static_cast<std::uint32_t>(std::ceil(draw.atlasWidth));
  const auto h = static_cast<std::uint32_t>(std::ceil(draw.atlasHeight));
  auto atlas = image(w, h, std::vector<float>(w * h * 4, 0.0f));
  draw.perCharacter = true;
  draw.characterRects.reserve(draw.characterCount);
  draw.draw(*atlas);
  ASSERT_EQ(draw.characterRects.size(), 3u);
  EXPECT_EQ(draw.characterRects[1].x, draw.characterRects[0].width);
  EXPECT_EQ(draw.characterRects[2].y, draw.characterRects[0].height) << "the second line's cells below the first";

  struct Cell {
    std::int32_t index;
    std::uint32_t width, height;
    float x, y;
    float ink;
  };
  std::vector<Cell> cells;
  draw.splitCharacters(*atlas, [&](std::unique_ptr<Media::ResourceBuffer> cell, std::int32_t index, float time,
                                   float x, float y, float z) {
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(z, 0.0f);
    float ink = 0.0f;
    const std::vector<float> rgba = pixels(*cell->texture);
    for (std::size_t i = 3; i < rgba.size(); i += 4) ink += rgba[i];
    cells.push_back({index, cell->width, cell->height, x, y, ink});
  });
  ASSERT_EQ(cells.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cells[i].index, i);
    EXPECT_EQ(static_cast<std::int32_t>(cells[i].width), draw.characterRects[i].width);
    EXPECT_GT(cells[i].ink, 10.0f) << "each cell holds its glyph";
  }
  EXPECT_LT(cells[0].x, cells[1].x);
  EXPECT_NEAR(cells[0].y, cells[1].y, 0.01f);
  EXPECT_GT(cells[2].y, cells[0].y);

  // Cells outside the atlas are skipped.
  auto small = image(4, 4, std::vector<float>(64, 0.0f));
  int calls = 0;
  draw.splitCharacters(*small, [&](std::unique_ptr<Media::ResourceBuffer>, std::int32_t, float, float, float, float) {
    ++calls;
  });
  EXPECT_EQ(calls, 0);
}

}  // namespace
