// The installed fonts (from the font packages the setup installs), faces,
// text formats and layouts of the user interface.
#include <gtest/gtest.h>

#include <fstream>

#include "media/direct2d_service.h"
#include "media/font_face.h"
#include "media/font_manager.h"
#include "media/glyph_font.h"
#include "media/text_format.h"
#include "platform/d2d/glyph_face.h"
#include "platform/ui/application.h"
#include "support/test_support.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/string_logical.h"

namespace {

namespace DWrite = Platform::DWrite;

std::wstring familyOf(const DWrite::Font& font) {
  std::shared_ptr<DWrite::FontFamily> family;
  EXPECT_EQ(font.getFontFamily(&family), Platform::S_OK);
  std::wstring name;
  family->names->getString(0, &name);
  return name;
}

class FontTest : public ::testing::Test {
 protected:
  FontTest() {
    std::ofstream(folders_.install() / "style.conf", std::ios::binary)
        << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=5\nListItemHeight=20\n"
           "[Font]\nDefaultFamily=Noto Sans CJK JP\nControl=15\nFooter=12\nLog=10,DejaVu Sans\nBad=,x\n";
    System::acquire<Setting::SettingService>();
    TestSupport::LogCapture log;
    System::acquire<Media::Direct2DService>();
    for (const auto& entry : log.ofType("INFO"))
      if (entry.tag == "Media::FontManager::registerFont") registered_.push_back(entry.message);
  }
  ~FontTest() override {
    System::release<Media::Direct2DService>();
    System::release<Setting::SettingService>();
  }
  Media::FontManager& fonts() { return Media::Direct2DService::Get()->fontManager; }

  TestSupport::FolderVariables folders_;
  std::vector<std::string> registered_;
};

TEST_F(FontTest, RegistrationListsWin32FamiliesBoundToUprightFaces) {
  const Media::FontDefine* noto = fonts().find(L"Noto Sans CJK JP");
  ASSERT_NE(noto, nullptr);
  EXPECT_EQ(noto->font->getWeight(), 400);  // the regular face, not the bold one
  // A condensed face has a family name of its own, and so an entry.
  const Media::FontDefine* condensed = fonts().find(L"DejaVu Sans Condensed");
  ASSERT_NE(condensed, nullptr);
  EXPECT_EQ(condensed->font->getStyle(), DWrite::FontStyle::Normal);
  EXPECT_EQ(condensed->key, "Font.DejaVu Sans Condensed");

  const std::vector<Media::FontDefine*> byOrder = fonts().getFontList();
  ASSERT_EQ(byOrder.size(), registered_.size());
  for (std::size_t i = 0; i < byOrder.size(); ++i) {
    EXPECT_EQ(byOrder[i]->id, static_cast<std::int32_t>(i));
    EXPECT_EQ(byOrder[i]->font->getStyle(), DWrite::FontStyle::Normal);  // oblique faces never register
  }
  EXPECT_NE(std::find(registered_.begin(), registered_.end(), "register font [Noto Sans CJK JP]*"), registered_.end());

  const std::vector<Media::FontDefine*> sorted = fonts().getSortedFontList();
  for (std::size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(System::compareStringLogical(sorted[i - 1]->name, sorted[i]->name), 0);
}

TEST_F(FontTest, LookupByNameWeightAndSlant) {
  const auto unknown = fonts().getFont(L"No Such Font", false, false);
  EXPECT_EQ(familyOf(*unknown), L"Noto Sans CJK JP");
  EXPECT_EQ(unknown->getWeight(), 400);
  EXPECT_EQ(fonts().getFont(L"No Such Font", true, false)->getWeight(), 700);  // nearest to 600

  const auto bold = fonts().getFont(L"DejaVu Sans", true, false);
  EXPECT_EQ(familyOf(*bold), L"DejaVu Sans");
  EXPECT_EQ(bold->getWeight(), 700);
  EXPECT_EQ(bold->getStretch(), 5);
  EXPECT_NE(fonts().getFont(L"DejaVu Sans", false, true)->getStyle(), DWrite::FontStyle::Normal);
  EXPECT_EQ(fonts().getFont(L"DejaVu Sans", false, false), fonts().find(L"DejaVu Sans")->font);

  // Faces a family lacks are simulated: Noto Sans CJK JP has no italic,
  // DejaVu Sans has its oblique face.
  const auto slanted = fonts().getFont(L"Noto Sans CJK JP", false, true);
  EXPECT_EQ(slanted->getStyle(), DWrite::FontStyle::Normal);
  EXPECT_EQ(slanted->simulations, Platform::Glyph::kSimulationOblique);
  EXPECT_EQ(fonts().getFont(L"No Such Font", false, true)->simulations, Platform::Glyph::kSimulationOblique);
  EXPECT_EQ(fonts().getFont(L"DejaVu Sans", false, true)->simulations, Platform::Glyph::kSimulationNone);
  EXPECT_EQ(fonts().getFont(L"Noto Sans CJK JP", true, false)->simulations, Platform::Glyph::kSimulationNone);
  EXPECT_EQ(fonts().find(L"Noto Sans CJK JP")->font->simulations, Platform::Glyph::kSimulationNone)
      << "the registered font itself stays as it is";
  {
    auto family = std::make_shared<DWrite::FontFamily>();
    family->fonts.push_back(std::make_shared<DWrite::Font>());  // a regular face only
    std::shared_ptr<DWrite::Font> match;
    ASSERT_EQ(family->getFirstMatchingFont(600, 5, DWrite::FontStyle::Italic, &match), Platform::S_OK);
    EXPECT_EQ(match->simulations, Platform::Glyph::kSimulationBold | Platform::Glyph::kSimulationOblique);
    ASSERT_EQ(family->getFirstMatchingFont(500, 5, DWrite::FontStyle::Normal, &match), Platform::S_OK);
    EXPECT_EQ(match, family->fonts[0]);
  }

  EXPECT_EQ(Media::boldWeightOf(400), 600);
  EXPECT_EQ(Media::boldWeightOf(700), 900);
  EXPECT_EQ(Media::boldWeightOf(900), 999);
}

TEST_F(FontTest, FaceMetricsHorizontalAndVertical) {
  Resource::FontFace face;
  face.setFont(L"DejaVu Sans", 20, false, false, false, false);
  Platform::FontMetrics metrics;
  face.face->getMetrics(&metrics);
  EXPECT_FLOAT_EQ(face.scale, 20.0f / metrics.designUnitsPerEm);
  EXPECT_GT(face.ascent, 10);
  EXPECT_GT(face.lineHeight, face.ascent);
  EXPECT_EQ(face.strikeThickness, 0);
  EXPECT_GT(face.strikeOffset, 0);
  // The design metrics scaled to the em size.
  EXPECT_FLOAT_EQ(face.ascent, metrics.ascent * face.scale);
  EXPECT_FLOAT_EQ(face.lineHeight, (metrics.ascent + metrics.descent + metrics.lineGap) * face.scale);
  EXPECT_FLOAT_EQ(face.strikeOffset, metrics.strikethroughPosition * face.scale);

  face.setFont(L"DejaVu Sans", 20, false, false, true, true);
  EXPECT_FLOAT_EQ(face.lineHeight, 20);
  EXPECT_FLOAT_EQ(face.ascent, 10);
  EXPECT_GT(face.strikeThickness, 0);
  EXPECT_FLOAT_EQ(face.strikeThickness, metrics.strikethroughThickness * face.scale);
}

TEST_F(FontTest, TextFormatsFromStyleAndLayouts) {
  Platform::Ui::Application application;
  ASSERT_EQ(application.status(), Platform::S_OK);
  Resource::TextFormatList formats;
  EXPECT_EQ(formats[Resource::TextFormatList::Footer].getName(), L"Noto Sans CJK JP");
  EXPECT_FLOAT_EQ(formats[Resource::TextFormatList::Footer].get().getFontSize(), 12);
  EXPECT_EQ(formats[Resource::TextFormatList::Log].getName(), L"DejaVu Sans");
  EXPECT_FLOAT_EQ(formats[Resource::TextFormatList::Small].get().getFontSize(), 12);  // 0.8 × 15
  EXPECT_EQ(formats[Resource::TextFormatList::Small].getName(), L"Noto Sans CJK JP");

  Resource::TextFormat& log = formats[Resource::TextFormatList::Log];
  const float height = log.getHeight();
  EXPECT_GT(height, 10);
  EXPECT_LT(height, 20);
  log.height = 99;  // measured once, then kept
  EXPECT_EQ(log.getHeight(), 99);
  EXPECT_NE(log.getTrimmingSign(), nullptr);
  EXPECT_EQ(log.getTrimmingSign(), log.getTrimmingSign());

  Resource::TextLayout shortText, longText;
  shortText.layout.reset(Resource::TextLayout::create(log.get(), L"ab"));
  longText.layout.reset(Resource::TextLayout::create(log.get(), std::wstring(L"abcd\0ef", 7)));
  const DWrite::TextMetrics a = shortText.getMetrics(), b = longText.getMetrics();
  EXPECT_GT(a.width, 0);
  EXPECT_NEAR(b.width, 2 * a.width, 1.0);  // up to the NUL
  EXPECT_EQ(b.lineCount, 1u);

  for (const char* key : {"TextEdit", "Bad"}) {
    Resource::TextFormat missing([key](std::shared_ptr<DWrite::TextFormat>* out) {
      *out = Resource::TextFormat::createFromStyle(key);
    });
    const std::string text = TestSupport::exceptionText([&] { missing.get(); });
    EXPECT_NE(text.find("ini file parameter invalid format(float) or undefined."), std::string::npos) << text;
  }
}

TEST_F(FontTest, UiTextAndTheGlyphEngineMeasureOneFaceAlike) {
  Platform::Ui::Application application;
  ASSERT_EQ(application.status(), Platform::S_OK);
  struct Case {
    const wchar_t* family;
    float size;
    std::u32string text;
  } cases[] = {{L"Noto Sans CJK JP", 20, U"あA漢"},
               {L"Noto Sans CJK JP", 13, U"テキスト"},
               {L"DejaVu Sans", 15, U"Ag"},
               {L"No Such Family", 16, U"あa"}};  // the default family
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size);
    Resource::TextFormat format([&c](std::shared_ptr<DWrite::TextFormat>* out) {
      *out = Resource::TextFormat::create(c.family, c.size);
    });
    Resource::FontFace face;
    face.setFont(c.family, c.size, false, false, false, false);
    Resource::FontGlyph glyph(face);
    float advance = 0;
    std::wstring text;
    for (char32_t code : c.text) {
      glyph.setGlyph(code);
      advance += glyph.advanceX;
      text += static_cast<wchar_t>(code);
    }
    Resource::TextLayout layout;
    layout.layout.reset(Resource::TextLayout::create(format.get(), text));
    EXPECT_NEAR(layout.getMetrics().width, advance, 0.05);
    EXPECT_FLOAT_EQ(format.getHeight(), face.lineHeight);
    DWrite::LineMetrics line;
    std::uint32_t count = 0;
    ASSERT_EQ(layout.layout.get()->getLineMetrics(&line, 1, &count), Platform::S_OK);
    EXPECT_FLOAT_EQ(line.baseline, face.ascent);
    EXPECT_FLOAT_EQ(line.descent, face.descent);
    EXPECT_FLOAT_EQ(line.height, face.lineHeight);
  }
}

TEST_F(FontTest, NativeControlFonts) {
  Resource::GdiFontList gdi;
  EXPECT_EQ(gdi.normal.face, L"Noto Sans CJK JP");
  EXPECT_EQ(gdi.normal.height, -15);
  EXPECT_EQ(gdi.normal.weight, 400);
  EXPECT_EQ(gdi.bold.weight, 700);
}

TEST(CompareStringLogical, OrdersAsReadersDo) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  for (const Case& c : {Case{L"file2", L"file10", -1}, Case{L"abc", L"ABC", 0}, Case{L"Ａｂ", L"ab", 0},
                        Case{L"カナ", L"かな", 0}, Case{L"a-b", L"ab", 0}, Case{L"a", L"b", -1},
                        Case{L"x007", L"x7", 0}, Case{L"ab", L"abc", -1}, Case{L"b1", L"a2", 1}}) {
    const int result = System::compareStringLogical(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << static_cast<const void*>(c.a);
    const int reverse = System::compareStringLogical(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
  }
}

}  // namespace
