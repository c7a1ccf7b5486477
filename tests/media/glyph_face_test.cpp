// Font faces of the glyph engine on the fonts the setup installs: lookup
// by family, metrics, vertical forms, outlines and colour glyphs.
#include <gtest/gtest.h>

#include <vector>

#include "media/direct2d_service.h"
#include "media/glyph_font.h"
#include "system/service.h"
#include "platform/d2d/glyph_canvas.h"
#include "platform/d2d/system_fonts.h"
#include "support/test_support.h"
#include "system/setting_values.h"

namespace {

namespace Glyph = Platform::Glyph;

std::shared_ptr<Glyph::GlyphFace> face(const std::string& family, std::int32_t weight = 400) {
  Glyph::FontLocation location;
  EXPECT_TRUE(Glyph::findSystemFont(family, weight, false, &location)) << family;
  std::shared_ptr<Glyph::GlyphFace> made;
  EXPECT_EQ(Glyph::createGlyphFace(location.path, location.index, &made), Platform::S_OK);
  return made;
}

std::uint16_t glyphOf(const Glyph::GlyphFace& f, std::uint32_t codePoint) {
  std::uint16_t glyph = 0;
  EXPECT_EQ(f.getGlyphIndices(&codePoint, 1, &glyph), Platform::S_OK);
  return glyph;
}

TEST(GlyphFaceTest, FamiliesAreFoundByNameOnly) {
  Glyph::FontLocation location;
  EXPECT_TRUE(Glyph::findSystemFont("noto sans cjk jp", 400, false, &location));
  EXPECT_EQ(location.weight, 400);
  EXPECT_TRUE(Glyph::findSystemFont("Noto Sans CJK JP", 700, false, &location));
  EXPECT_EQ(location.weight, 700);
  EXPECT_FALSE(Glyph::findSystemFont("No Such Family", 400, false, &location));
  EXPECT_FALSE(Glyph::findSystemFont("", 400, false, &location));
  EXPECT_TRUE(Glyph::firstSystemFont(&location));

  std::shared_ptr<Glyph::GlyphFace> missing;
  EXPECT_EQ(Glyph::createGlyphFace("/nonexistent.ttf", 0, &missing), Glyph::DWRITE_E_FILENOTFOUND);
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "broken.ttf", "not a font");
  EXPECT_EQ(Glyph::createGlyphFace((dir / "broken.ttf").string(), 0, &missing), Glyph::DWRITE_E_FILEFORMAT);
  EXPECT_EQ(missing, nullptr);
  // The same face of a file is shared.
  EXPECT_EQ(face("DejaVu Sans"), face("DejaVu Sans"));
}

TEST(GlyphFaceTest, MetricsIndicesAndOutlines) {
  const auto sans = face("DejaVu Sans");
  Platform::FontMetrics metrics;
  sans->getMetrics(&metrics);
  EXPECT_EQ(metrics.designUnitsPerEm, 2048);
  EXPECT_GT(metrics.ascent, 1500);
  EXPECT_GT(metrics.descent, 300);
  EXPECT_GT(metrics.strikethroughThickness, 0);
  EXPECT_GT(metrics.strikethroughPosition, 0);

  const std::uint16_t capitalI = glyphOf(*sans, 'I');
  EXPECT_NE(capitalI, 0);
  EXPECT_EQ(glyphOf(*sans, 0x4E00), 0) << "a missing character takes the missing glyph";
  Glyph::GlyphMetrics m;
  ASSERT_EQ(sans->getDesignGlyphMetrics(&capitalI, 1, &m, false), Platform::S_OK);
  EXPECT_GT(m.advanceWidth, 0u);
  EXPECT_GT(m.leftSideBearing, 0);
  EXPECT_GT(m.rightSideBearing, 0);
  EXPECT_EQ(m.verticalOriginY - m.topSideBearing, 1493) << "the top of the I is the cap height";
  const std::uint16_t beyond = sans->getGlyphCount();
  EXPECT_EQ(sans->getDesignGlyphMetrics(&beyond, 1, &m, false), Platform::E_INVALIDARG);

  // At 20.48 pixels a design unit is a hundredth of a pixel; y runs down.
  Glyph::GlyphOutline outline;
  ASSERT_EQ(sans->getGlyphRunOutline(20.48f, &capitalI, nullptr, 1, false, false, &outline), Platform::S_OK);
  float bounds[4];
  outline.getBounds(bounds);
  EXPECT_NEAR(bounds[0], m.leftSideBearing / 100.0f, 0.01f);
  EXPECT_NEAR(bounds[1], -14.93f, 0.01f);
  EXPECT_NEAR(bounds[2], (m.advanceWidth - m.rightSideBearing) / 100.0f, 0.01f);
  EXPECT_NEAR(bounds[3], 0.0f, 0.01f);
  EXPECT_EQ(outline.fillMode, Glyph::FillMode::Winding);
}

// A family without a bold or an italic face draws its regular one
// emboldened or slanted, as the font matching asks.
TEST(GlyphFaceTest, SimulatedFacesEmboldenAndSlant) {
  Glyph::FontLocation location;
  ASSERT_TRUE(Glyph::findSystemFont("DejaVu Sans", 400, false, &location));
  std::shared_ptr<Glyph::GlyphFace> plain, bold, oblique;
  ASSERT_EQ(Glyph::createGlyphFace(location.path, location.index, &plain), Platform::S_OK);
  ASSERT_EQ(Glyph::createGlyphFace(location.path, location.index, &bold, Glyph::kSimulationBold), Platform::S_OK);
  ASSERT_EQ(Glyph::createGlyphFace(location.path, location.index, &oblique, Glyph::kSimulationOblique),
            Platform::S_OK);
  EXPECT_NE(plain, bold);
  EXPECT_NE(plain, oblique);
  std::shared_ptr<Glyph::GlyphFace> none;
  EXPECT_EQ(Glyph::createGlyphFace(location.path, location.index, &none, 4), Platform::E_INVALIDARG);

  const std::uint16_t capitalI = glyphOf(*plain, 'I');
  Glyph::GlyphMetrics p, b, o;
  ASSERT_EQ(plain->getDesignGlyphMetrics(&capitalI, 1, &p, false), Platform::S_OK);
  ASSERT_EQ(bold->getDesignGlyphMetrics(&capitalI, 1, &b, false), Platform::S_OK);
  ASSERT_EQ(oblique->getDesignGlyphMetrics(&capitalI, 1, &o, false), Platform::S_OK);
  const auto bounds = [&](const Glyph::GlyphFace& f) {
    Glyph::GlyphOutline outline;
    EXPECT_EQ(f.getGlyphRunOutline(20.48f, &capitalI, nullptr, 1, false, false, &outline), Platform::S_OK);
    std::vector<float> box(4);
    float raw[4];
    outline.getBounds(raw);
    box.assign(raw, raw + 4);
    return box;
  };
  const std::vector<float> pb = bounds(*plain), bb = bounds(*bold), ob = bounds(*oblique);

  // Bold: 2048 / 24 = 85 units wider and taller, and as much further to the next glyph.
  EXPECT_EQ(b.advanceWidth, p.advanceWidth + 85);
  EXPECT_NEAR(b.leftSideBearing, p.leftSideBearing, 1);
  EXPECT_NEAR(b.rightSideBearing, p.rightSideBearing, 1);
  EXPECT_NEAR(b.verticalOriginY - b.topSideBearing, 1493 + 85, 1);
  EXPECT_NEAR(bb[2] - bb[0], pb[2] - pb[0] + 0.85f, 0.02f);
  EXPECT_NEAR(bb[1], pb[1] - 0.85f, 0.02f) << "the top grows, the baseline stays";

  // Oblique: the foot stays, the top of the 1493-unit stem leans 0.2126 × 1493 = 317 units right.
  EXPECT_EQ(o.advanceWidth, p.advanceWidth);
  EXPECT_EQ(o.leftSideBearing, p.leftSideBearing);
  EXPECT_NEAR(o.rightSideBearing, p.rightSideBearing - 317, 1);
  EXPECT_NEAR(ob[0], pb[0], 0.01f);
  EXPECT_NEAR(ob[2], pb[2] + 3.17f, 0.02f);
  EXPECT_NEAR(ob[1], pb[1], 0.01f);
}

TEST(GlyphFaceTest, VerticalFormsOfJapanesePunctuation) {
  const auto cjk = face("Noto Sans CJK JP");
  const std::uint16_t comma = glyphOf(*cjk, 0x3001);  // 、
  const std::uint16_t kanji = glyphOf(*cjk, 0x6F22);  // 漢
  std::uint16_t vertical[2] = {};
  const std::uint16_t nominal[2] = {comma, kanji};
  ASSERT_EQ(cjk->getVerticalGlyphVariants(2, nominal, vertical), Platform::S_OK);
  EXPECT_NE(vertical[0], comma);
  EXPECT_EQ(vertical[1], kanji);

  Glyph::GlyphMetrics m;
  ASSERT_EQ(cjk->getDesignGlyphMetrics(&kanji, 1, &m, false), Platform::S_OK);
  EXPECT_EQ(m.advanceWidth, 1000u);
  EXPECT_EQ(m.advanceHeight, 1000u);
  EXPECT_EQ(m.verticalOriginY, 880) << "from the font's vertical origin table";
}

TEST(GlyphFaceTest, ColourGlyphs) {
  const auto emoji = face("Noto Color Emoji");
  const std::uint16_t smile = glyphOf(*emoji, 0x1F600);
  ASSERT_NE(smile, 0);
  std::vector<Glyph::ColorGlyphRun> runs;
  ASSERT_EQ(emoji->translateColorGlyph(10, 40, smile, 32, Glyph::kImageFormatPng, 0, &runs), Platform::S_OK);
  ASSERT_EQ(runs.size(), 1u);
  const Glyph::ColorGlyphRun& run = runs[0];
  EXPECT_EQ(run.format, Glyph::ColorGlyphRun::Format::Bitmap);
  EXPECT_EQ(run.pixels.size(), run.width * run.height * 4u);
  EXPECT_NEAR(run.bottom - run.top, 32.0f * run.height / 109.0f, 0.01f);
  EXPECT_LT(run.top, 40.0f);
  EXPECT_GT(run.bottom, 40.0f) << "the bitmap reaches below the baseline";
  EXPECT_EQ(emoji->translateColorGlyph(10, 40, smile, 32, Glyph::kImageFormatColr, 0, &runs), Glyph::DWRITE_E_NOCOLOR)
      << "bitmaps only when bitmap formats are allowed";
  Glyph::GlyphMetrics m;
  EXPECT_EQ(emoji->getDesignGlyphMetrics(&smile, 1, &m, false), Platform::S_OK);
  EXPECT_GT(m.advanceWidth, 0u);

  const auto sans = face("DejaVu Sans");
  const std::uint16_t letter = glyphOf(*sans, 'a');
  EXPECT_EQ(sans->translateColorGlyph(0, 0, letter, 32, 252, 0, &runs), Glyph::DWRITE_E_NOCOLOR);
  EXPECT_TRUE(runs.empty());
}

// Faces resolve through the Direct2D service's font manager.
class FontFaceTest : public ::testing::Test {
 protected:
  FontFaceTest() { System::acquire<Media::Direct2DService>(); }
  ~FontFaceTest() override { System::release<Media::Direct2DService>(); }
};
using FontGlyphTest = FontFaceTest;

TEST_F(FontFaceTest, SetFontReadsLineMetrics) {
  Setting::defaultFontFamily = L"Noto Sans CJK JP";
  Resource::FontFace font;
  font.setFont(L"DejaVu Sans", 20.48f, false, false, true, false);
  EXPECT_FLOAT_EQ(font.scale, 0.01f);
  EXPECT_GT(font.ascent, 15.0f);
  EXPECT_GT(font.lineHeight, font.ascent);
  EXPECT_GT(font.strikeThickness, 0.0f);
  font.setFont(L"DejaVu Sans", 20.48f, false, false, false, false);
  EXPECT_EQ(font.strikeThickness, 0.0f);

  // Vertical writing: line height is the size, ascent half of it.
  font.setFont(L"DejaVu Sans", 30.0f, false, false, false, true);
  EXPECT_EQ(font.lineHeight, 30.0f);
  EXPECT_EQ(font.ascent, 15.0f);

  // An unknown name takes the default family; bold a heavier face of it.
  Resource::FontFace unknown, cjk, bold;
  unknown.setFont(L"No Such Family", 20.0f, false, false, false, false);
  cjk.setFont(L"Noto Sans CJK JP", 20.0f, false, false, false, false);
  bold.setFont(L"No Such Family", 20.0f, true, false, false, false);
  EXPECT_EQ(unknown.face, cjk.face);
  EXPECT_NE(bold.face, cjk.face);
  Setting::defaultFontFamily.clear();
}

TEST_F(FontGlyphTest, HorizontalAndVerticalMetrics) {
  Resource::FontFace font;
  font.setFont(L"Noto Sans CJK JP", 100.0f, false, false, false, false);
  Resource::FontGlyph glyph(font);
  glyph.setGlyph(0x6F22);
  EXPECT_FLOAT_EQ(glyph.advanceX, 100.0f);
  EXPECT_FLOAT_EQ(glyph.advanceY, 100.0f);
  EXPECT_EQ(glyph.offsetX, 0.0f);
  EXPECT_EQ(glyph.overhangLeft, std::max(0.0f, -glyph.left));
  glyph.setGlyph('j');  // the descender of j reaches left of its origin in many faces
  EXPECT_EQ(glyph.overhangLeft, std::max(0.0f, -glyph.left));
  EXPECT_EQ(glyph.overhangBottom, std::max(0.0f, -glyph.bottom));

  font.setFont(L"Noto Sans CJK JP", 100.0f, false, false, false, true);
  glyph.setGlyphVertical(0x3001);
  std::uint32_t comma = 0x3001;
  std::uint16_t nominal = 0;
  font.face->getGlyphIndices(&comma, 1, &nominal);
  EXPECT_NE(glyph.glyphIndex, nominal);
  EXPECT_FLOAT_EQ(glyph.offsetX, -glyph.advanceX * 0.5f);
  EXPECT_FLOAT_EQ(glyph.offsetY, 88.0f);
  EXPECT_EQ(glyph.overhangLeft + glyph.overhangRight + glyph.overhangTop + glyph.overhangBottom, 0.0f);
}

}  // namespace
