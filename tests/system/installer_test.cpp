#include "system/installer.h"

#include <gtest/gtest.h>

namespace {

struct Group {
  int* first = nullptr;
  int* second = nullptr;
  bool operator==(const Group&) const = default;
};

struct Port {
  int* object = nullptr;
  int (*function)() = nullptr;
  Group group;
};

int one() { return 1; }

TEST(Installer, EntriesGoWithTheirInstallerUnlessReplacedMeanwhile) {
  Port port;
  int a = 0, b = 0;
  {
    System::Installer older(port.object, &a);
    older.install(port.function, &one);
    older.install(port.group, Group{&a, &b});
    EXPECT_EQ(port.object, &a);
    EXPECT_EQ(port.function(), 1);
    EXPECT_EQ(port.group, (Group{&a, &b}));

    System::Installer newer(port.object, &b);
    older.remove();
    EXPECT_EQ(port.object, &b) << "an older installer going leaves a newer entry";
    EXPECT_EQ(port.function, nullptr);
    EXPECT_EQ(port.group, Group{});
    older.remove();  // twice is harmless
    EXPECT_EQ(port.object, &b);
  }
  EXPECT_EQ(port.object, nullptr);
}

}  // namespace
