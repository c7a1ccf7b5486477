#include <gtest/gtest.h>

#include <thread>

#include "platform/os/clipboard.h"
#include "platform/os/error.h"
#include "platform/ui/application.h"

using namespace Platform;

namespace {
Clipboard::Data utf16(const std::u16string& text) {
  Clipboard::Data data((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    data[2 * i] = static_cast<std::uint8_t>(text[i]);
    data[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return data;
}
}  // namespace

TEST(ClipboardLayer, NoDisplayNoClipboard) {
  EXPECT_FALSE(Clipboard::open());
  EXPECT_EQ(getLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(ClipboardLayer, OneHolderAtATimeAndDataOnlyWhileOpen) {
  Ui::Application app;
  EXPECT_FALSE(Clipboard::setData(Clipboard::CF_UNICODETEXT, utf16(u"x")));
  EXPECT_EQ(getLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  ASSERT_TRUE(Clipboard::open());
  std::thread other([] {
    EXPECT_FALSE(Clipboard::open());
    EXPECT_EQ(getLastError(), ERROR_ACCESS_DENIED);
  });
  other.join();
  EXPECT_TRUE(Clipboard::close());
  EXPECT_FALSE(Clipboard::close());
}

TEST(ClipboardLayer, TextReachesTheDisplayClipboardOnClose) {
  Ui::Application app;
  const auto text = utf16(u"abc \u3042\U0001F600");
  ASSERT_TRUE(Clipboard::open());
  ASSERT_TRUE(Clipboard::empty());
  ASSERT_TRUE(Clipboard::setData(Clipboard::CF_UNICODETEXT, text));
  ASSERT_TRUE(Clipboard::close());
  EXPECT_TRUE(Clipboard::isFormatAvailable(Clipboard::CF_UNICODETEXT));
  EXPECT_FALSE(Clipboard::isFormatAvailable(Clipboard::CF_DIB));
  ASSERT_TRUE(Clipboard::open());
  Clipboard::Data back;
  EXPECT_TRUE(Clipboard::getData(Clipboard::CF_UNICODETEXT, back));
  EXPECT_FALSE(Clipboard::getData(Clipboard::CF_DIB, back));
  Clipboard::close();
  EXPECT_EQ(back, text);
}

TEST(ClipboardLayer, MalformedBitmapIsRefused) {
  Ui::Application app;
  for (const Clipboard::Data& bad : {Clipboard::Data(10, 0), Clipboard::Data(40, 0)}) {
    ASSERT_TRUE(Clipboard::open());
    Clipboard::empty();
    Clipboard::setData(Clipboard::CF_DIB, bad);
    EXPECT_FALSE(Clipboard::close());
  }
}
