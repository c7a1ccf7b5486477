// The footer as drawn on the main window's surface: its texts, the status
// with its progress bar, the busy cursor and the clipping of a long text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/setting_service.h"
#include "window/window_footer.h"
#include "window_fixture.h"

namespace {

namespace Ui = Platform::Ui;
using WindowTest::styleColor;

constexpr std::int32_t kTop = 1080 - 24;

class FooterTest : public WindowTest::WindowFixture {
 protected:
  FooterTest() {
    startWindows();
    service().updateLayout();
  }
  Window::WindowFooter& footer() { return *service().getFooter(); }

  // The strip's pixels, row by row.
  std::vector<std::uint32_t> strip() {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = kTop; y < 1080; ++y)
      for (std::int32_t x = 0; x < 1920; ++x) pixels.push_back(pixel(x, y));
    return pixels;
  }

  // Columns of the strip that hold a pixel of some colour other than bg.
  std::vector<std::int32_t> inkColumns(std::uint32_t background, std::int32_t from = 0, std::int32_t to = 1920) {
    std::vector<std::int32_t> columns;
    for (std::int32_t x = from; x < to; ++x) {
      for (std::int32_t y = kTop; y < 1080; ++y) {
        if (pixel(x, y) != background) {
          columns.push_back(x);
          break;
        }
      }
    }
    return columns;
  }
};

TEST_F(FooterTest, DrawsTheLeftAndRightTexts) {
  EXPECT_TRUE(inkColumns(styleColor("Footer")).empty());
  footer().setText(L"Project.tvp2", L"1920x1080 30fps");
  const std::vector<std::int32_t> ink = inkColumns(styleColor("Footer"));
  ASSERT_FALSE(ink.empty());
  const std::int32_t pad = 24 / 3;
  EXPECT_GE(ink.front(), pad);
  EXPECT_LE(ink.front(), pad + 3);
  EXPECT_LE(ink.back(), 1920 - pad);
  EXPECT_GE(ink.back(), 1920 - pad - 3);
  // Nothing but the two texts: a wide empty stretch in the middle.
  EXPECT_TRUE(inkColumns(styleColor("Footer"), 600, 1300).empty());
}

TEST_F(FooterTest, UnchangedTextsDrawNothingAndANullKeepsItsText) {
  footer().setText(L"left", L"right");
  // Paint over the strip: only a draw of the footer brings it back.
  service().hwndTarget->beginDraw();
  service().hwndTarget->fillRectangle({0, kTop, 1920, 1080}, service().brushSet[Window::WindowBrushSet::Anchor]);
  service().hwndTarget->endDraw();
  footer().setText(L"left", L"right");
  EXPECT_EQ(pixel(960, 1070), styleColor("Anchor"));
  footer().setText(nullptr, L"other");
  EXPECT_EQ(footer().leftText, L"left");
  EXPECT_EQ(footer().rightText, L"other");
  EXPECT_EQ(pixel(960, 1070), styleColor("Footer"));
}

TEST_F(FooterTest, StatusShowsItsBackgroundBarAndTheBusyCursor) {
  footer().setText(L"left", L"");
  footer().setStatus(L"ファイル出力中", L"50.00% (1/2)", 0.5f);
  EXPECT_EQ(footer().statusText, L"ファイル出力中 50.00% (1/2)");
  EXPECT_EQ(Ui::getCursor(service().getWindow()), Ui::IDC_WAIT);
  // The bar ends at int(w x progress); the text sits at its left end.
  const System::RGBA bar = Setting::SettingService::Get()->colorSection.getValue("FooterProgress").split(',')[1].toRGBA();
  const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
  const std::uint32_t barColor = 0xFF000000u | byte(bar.r) << 16 | byte(bar.g) << 8 | byte(bar.b);
  EXPECT_EQ(pixel(959, 1078), barColor);
  EXPECT_EQ(pixel(960, 1078), styleColor("FooterProgress"));

  // The same status redraws only for a new progress.
  footer().setStatus(L"ファイル出力中", L"50.00% (1/2)", 0.25f);
  EXPECT_EQ(pixel(700, 1078), styleColor("FooterProgress"));

  // Progress 0: the status background without a bar.
  footer().setStatus(L"Loading...", nullptr, 0);
  EXPECT_EQ(pixel(5, 1078), styleColor("FooterProgress"));

  // Ending the status brings back the left text and the arrow, also when
  // an empty detail comes with it (as at the end of an export).
  for (const wchar_t* detail : {static_cast<const wchar_t*>(nullptr), L""}) {
    SCOPED_TRACE(detail == nullptr ? "no detail" : "empty detail");
    footer().setStatus(L"ファイル出力中", L"50.00% (1/2)", 0.5f);
    footer().setStatus(L"", detail, 0);
    EXPECT_TRUE(footer().statusText.empty());
    EXPECT_EQ(Ui::getCursor(service().getWindow()), Ui::IDC_ARROW);
    EXPECT_EQ(pixel(5, 1078), styleColor("Footer"));
    EXPECT_FALSE(inkColumns(styleColor("Footer"), 0, 100).empty()) << "the left text is not back";
  }
}

// While an operation's counts stand still (one long frame of an export),
// each new step of its activity moves a marker of the bar's colour along
// the free part of the strip; the bar's own part stays as it is, and
// ending the status takes the marker away.
TEST_F(FooterTest, ANewActivityStepMovesTheMarkerRightOfTheBar) {
  const System::RGBA bar = Setting::SettingService::Get()->colorSection.getValue("FooterProgress").split(',')[1].toRGBA();
  const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
  const std::uint32_t barColor = 0xFF000000u | byte(bar.r) << 16 | byte(bar.g) << 8 | byte(bar.b);
  // The columns of the marker on the strip's bottom row, below the text.
  const auto marker = [&] {
    std::vector<std::int32_t> columns;
    for (std::int32_t x = 0; x < 1920; ++x)
      if (pixel(x, 1078) == barColor) columns.push_back(x);
    return columns;
  };
  footer().setStatus(L"ファイル出力中", L"0.00% (0/1)", 0);
  EXPECT_TRUE(marker().empty()) << "a marker before any step";
  std::vector<std::int32_t> lefts;
  for (std::int32_t step = 0; step < 3; ++step) {
    footer().setActivity(step);
    const std::vector<std::int32_t> columns = marker();
    ASSERT_EQ(columns.size(), 48u) << step;
    EXPECT_EQ(columns.back() - columns.front(), 47) << "one block";
    lefts.push_back(columns.front());
  }
  EXPECT_EQ(lefts[0], 0);
  EXPECT_GT(lefts[1], lefts[0]);
  EXPECT_GT(lefts[2], lefts[1]);

  // With a bar, the marker stays right of it.
  footer().setStatus(L"ファイル出力中", L"50.00% (1/2)", 0.5f);
  footer().setActivity(3);
  const std::vector<std::int32_t> columns = marker();
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns.front(), 0);
  EXPECT_EQ(columns.size(), 960u + 48u) << "the bar and the marker apart from it";

  footer().setStatus(L"", nullptr, 0);
  EXPECT_EQ(footer().activity, -1);
  footer().setStatus(L"Loading...", nullptr, 0);
  EXPECT_TRUE(marker().empty()) << "the marker outlived its status";
}

// A note is drawn where the left text is, as that text would be, without
// the busy cursor; a status covers it while it runs, and the empty note
// brings the left text back.
TEST_F(FooterTest, ANoteStandsInPlaceOfTheLeftText) {
  const wchar_t* note = L"スクリプトの実行でエラーが発生しました  行 1 : ')' expected near '<eof>'";
  footer().setText(note, L"right");
  const std::vector<std::uint32_t> asLeftText = strip();
  footer().setText(L"left", nullptr);
  const std::vector<std::uint32_t> plain = strip();
  ASSERT_NE(plain, asLeftText);

  footer().setNote(note);
  EXPECT_EQ(strip(), asLeftText);
  EXPECT_EQ(Ui::getCursor(service().getWindow()), Ui::IDC_ARROW);
  footer().setStatus(L"Loading...", nullptr, 0);
  EXPECT_EQ(pixel(5, 1078), styleColor("FooterProgress"));
  footer().setStatus(L"", nullptr, 0);
  EXPECT_EQ(strip(), asLeftText) << "the note outlives a status";
  footer().setNote(L"");
  EXPECT_EQ(strip(), plain);
}

TEST_F(FooterTest, ALongMainTextStopsBeforeTheRightText) {
  footer().setText(L"", L"RIGHT");
  const std::vector<std::int32_t> right = inkColumns(styleColor("Footer"));
  ASSERT_FALSE(right.empty());
  const std::int32_t rightX = right.front();
  std::wstring longText;
  for (int i = 0; i < 40; ++i) longText += L"とても長い左のテキスト ";
  footer().setText(longText.c_str(), nullptr);
  const std::vector<std::int32_t> ink = inkColumns(styleColor("Footer"), 0, rightX);
  ASSERT_FALSE(ink.empty());
  // The main text is cut pad pixels before the right text begins.
  EXPECT_LT(ink.back(), rightX - 24 / 3 + 1);
  EXPECT_GT(ink.back(), rightX - 40);

  // A right text wider than the strip leaves the main text no room: the
  // strip looks the same with and without it.
  std::wstring wide;
  for (int i = 0; i < 30; ++i) wide += L"右のテキスト ";
  footer().setText(L"", wide.c_str());
  const std::vector<std::uint32_t> alone = strip();
  footer().setText(L"MAIN TEXT", nullptr);
  EXPECT_EQ(strip(), alone);
}

}  // namespace
