#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clipboard.h"
#include "platform/ui/application.h"
#include "support/test_support.h"
#include "system/clipboard.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/sync.h"

namespace {

std::vector<std::string> g_shown;
void recordException(const std::string& text) { g_shown.push_back(text); }

// A stand-in for the CPU image: pixel (x, y) of the top-down picture has
// the bytes x, y, 0x80 (and alpha 0xFF).
struct StandInImage : System::Clipboard::Image {
  std::int32_t width, height, format;
  StandInImage(std::int32_t w, std::int32_t h, std::int32_t f) : width(w), height(h), format(f) {}
  std::int32_t getWidth() const override { return width; }
  std::int32_t getHeight() const override { return height; }
  std::int32_t getFormat() const override { return format; }
  void copyToBitmap(std::uint8_t* pixels, int bits, std::size_t stride) const override {
    const int bytes = bits / 8;
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = pixels + stride * static_cast<std::size_t>(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x80, 0xFF};
        std::memcpy(row + x * bytes, px, bytes);
      }
    }
  }
};

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown.clear();
    installed_.install(System::neighbours().showException, &recordException);
  }
  void TearDown() override { installed_.remove(); }

 private:
  System::Installer installed_;
};

}  // namespace

TEST_F(ClipboardTest, TextRoundTrip) {
  Platform::Ui::Application app;
  const std::wstring text = L"テキスト and \U0001F600\r\nline";
  ASSERT_TRUE(System::Clipboard::setText(text));
  std::wstring back;
  ASSERT_TRUE(System::Clipboard::getText(back));
  EXPECT_EQ(back, text);
  ASSERT_TRUE(System::Clipboard::setText(L""));
  EXPECT_TRUE(System::Clipboard::getText(back));
  EXPECT_EQ(back, L"");
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(ClipboardTest, BitmapLayout) {
  struct Case {
    std::int32_t width, height, format;
    std::uint16_t bits;
    std::uint32_t stride;
  };
  for (const Case& c : {Case{3, 2, 87, 32, 12}, Case{3, 2, 88, 24, 12}, Case{1, 1, 2, 24, 4}, Case{5, 3, 88, 24, 16}}) {
    SCOPED_TRACE(c.width * 1000 + c.format);
    const StandInImage image(c.width, c.height, c.format);
    const auto block = System::Clipboard::makeBitmap(image);
    ASSERT_EQ(block.size(), 40u + c.stride * c.height);
    EXPECT_EQ(u32(block, 0), 40u);
    EXPECT_EQ(u32(block, 4), std::uint32_t(c.width));
    EXPECT_EQ(u32(block, 8), std::uint32_t(c.height));  // positive: rows bottom-up
    EXPECT_EQ(block[12] | block[13] << 8, 1);            // planes
    EXPECT_EQ(block[14] | block[15] << 8, c.bits);
    EXPECT_EQ(u32(block, 16), 0u);                       // no compression
    EXPECT_EQ(u32(block, 20), c.stride * c.height);
    for (std::size_t at = 24; at < 40; ++at) EXPECT_EQ(block[at], 0);
    // The first stored row is the bottom row of the picture.
    EXPECT_EQ(block[40 + 1], c.height - 1);
  }
  EXPECT_TRUE(System::Clipboard::makeBitmap(StandInImage(0, 4, 87)).empty());
}

TEST_F(ClipboardTest, ImageGoesOnTheClipboardAsBitmap) {
  Platform::Ui::Application app;
  const StandInImage image(3, 2, 88);
  ASSERT_TRUE(System::Clipboard::setImage(image));
  ASSERT_TRUE(Platform::Clipboard::open());
  Platform::Clipboard::Data data;
  EXPECT_TRUE(Platform::Clipboard::getData(Platform::Clipboard::CF_DIB, data));
  Platform::Clipboard::close();
  EXPECT_EQ(data, System::Clipboard::makeBitmap(image));
  std::wstring text;
  EXPECT_FALSE(System::Clipboard::getText(text));  // the image replaced the text
}

TEST_F(ClipboardTest, FailuresAreShownAndReported) {
  // Without a display there is no clipboard at all.
  EXPECT_FALSE(System::Clipboard::setText(L"x"));
  Platform::Ui::Application app;
  ASSERT_TRUE(System::Clipboard::setText(L"kept"));
  // Another thread holds the clipboard open.
  Sync::Event opened, release;
  std::thread holder([&] {
    Platform::Clipboard::open();
    opened.set();
    release.wait();
    Platform::Clipboard::close();
  });
  opened.wait();
  TestSupport::LogCapture log;
  EXPECT_FALSE(System::Clipboard::setText(L"x"));
  EXPECT_FALSE(System::Clipboard::setImage(StandInImage(2, 2, 87)));
  std::wstring text;
  EXPECT_FALSE(System::Clipboard::getText(text));  // logged, not shown
  release.set();
  holder.join();
  ASSERT_EQ(g_shown.size(), 3u);
  for (const auto& shown : g_shown) {
    EXPECT_EQ(shown.rfind("OpenClipboard() failed.", 0), 0u) << shown;
    EXPECT_NE(shown.find("[Place]\nSystem::Clipboard::Clipboard()"), std::string::npos) << shown;
  }
  std::size_t built = 0;
  for (const auto& line : log.ofType("ERROR")) built += line.tag == "Exception";
  EXPECT_EQ(built, 3u);
  ASSERT_TRUE(System::Clipboard::getText(text));
  EXPECT_EQ(text, L"kept");

  // An image without pixels cannot be allocated.
  g_shown.clear();
  EXPECT_FALSE(System::Clipboard::setImage(StandInImage(0, 0, 87)));
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].rfind("GlobalAlloc() failed.", 0), 0u) << g_shown[0];
  EXPECT_NE(g_shown[0].find("System::Clipboard::setImage()"), std::string::npos);
}
