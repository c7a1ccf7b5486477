// Loading an ini document costs a fixed amount per line: keys are not heap
// blocks of their own, and values keep their places while the document grows.
#include <gtest/gtest.h>

#include <string>

#include "support/counting_new.h"
#include "support/test_support.h"
#include "system/ini_file.h"
#include "system/text.h"

TEST(IniFileLoadCost, LinesAreNotHeapBlocksOfTheirOwn) {
  constexpr int kSections = 2000, kKeys = 10;
  std::string text;
  for (int s = 0; s < kSections; ++s) {
    text += System::format("[Object.%d]\r\n", s);
    for (int k = 0; k < kKeys; ++k) text += System::format("key%d=%d\r\n", k, s * kKeys + k);
  }
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir.path() / "big.ini", text);

  System::IniFile document;
  const long before = TestSupport::heapBlockCount();
  document.loadFile((dir.path() / "big.ini").wstring());
  const long made = TestSupport::heapBlockCount() - before;
  // One block for every line would be 22000.
  EXPECT_LT(made, kSections * (kKeys + 1) / 4);

  const System::IniFile::VALUE* first = &document.getSection("Object.0").getValue("key0");
  for (int i = 0; i < 5000; ++i) document.getValue(System::format("Added.%d", i), "k").text = std::string("v");
  for (int s = 0; s < kSections; s += 97)
    for (int k = 0; k < kKeys; ++k)
      ASSERT_EQ(document.getIndexedSection("Object", s).getValue(System::format("key%d", k)).toInt(), s * kKeys + k);
  EXPECT_EQ(&document.getSection("Object.0").getValue("key0"), first);
  EXPECT_EQ(document.getSection("Added.4999").findValue("k").text, "v");
  EXPECT_EQ(document.sectionNames().size(), static_cast<std::size_t>(kSections + 5000));
}
