// The trust list: questions asked once, answers kept in "module.ini" across
// starts, entries of removed modules dropped.
#include <filesystem>

#include "plugin/neighbours.h"
#include "plugin/trust_module_service.h"
#include "plugin_fixture.h"
#include "system/file.h"
#include "system/installer.h"

namespace PluginTest {
namespace {

using Plugin::TrustModuleService;

std::vector<std::wstring> g_asked;
bool g_answer = true;

bool answer(const std::wstring& fileText) {
  g_asked.push_back(fileText);
  return g_answer;
}

class TrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asked.clear();
    g_answer = true;
    installed_.install(Plugin::neighbours().confirmTrust, &answer);
  }
  void TearDown() override { installed_.remove(); }

  // One start of the program: the list is loaded, the modules are asked
  // about, and it is saved.
  std::vector<bool> start(const std::vector<std::wstring>& modules) {
    TrustModuleService trust;
    std::vector<bool> answers;
    for (const std::wstring& module : modules) answers.push_back(trust.checkTrustModuleFile(module));
    trust.save();
    return answers;
  }

  std::string list() const { return TestSupport::readFile(folders_.appData() / "module.ini"); }
  std::filesystem::path listPath() const { return folders_.appData() / "module.ini"; }

  TestSupport::FolderVariables folders_;
  System::Installer installed_;
};

TEST_F(TrustTest, TrustedModulesAreAskedAboutOnce) {
  EXPECT_EQ(start({L"/p/a.tvi2", L"/p/b.tvo2"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{L"a.tvi2", L"b.tvo2"}));
  const std::string saved = list();
  EXPECT_NE(saved.find("[a.tvi2]\r\ntrust=1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[b.tvo2]\r\ntrust=1\r\n"), std::string::npos) << saved;

  g_asked.clear();
  const auto before = std::filesystem::last_write_time(listPath()) - std::chrono::hours(1);
  std::filesystem::last_write_time(listPath(), before);
  EXPECT_EQ(start({L"/p/b.tvo2", L"/other/a.tvi2"}), (std::vector<bool>{true, true}));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(std::filesystem::last_write_time(listPath()), before) << "nothing changed, nothing written";
}

TEST_F(TrustTest, DecliningLeavesNoTrace) {
  g_answer = false;
  EXPECT_EQ(start({L"/p/a.tvi2"}), std::vector<bool>{false});
  EXPECT_EQ(list().find("a.tvi2"), std::string::npos);
  EXPECT_EQ(start({L"/p/a.tvi2"}), std::vector<bool>{false});
  EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(TrustTest, RemovedModulesDropOutAndZeroMeansAskAgain) {
  TestSupport::writeFile(listPath(), "[gone.tvi2]\r\ntrust=1\r\n[kept.tvi2]\r\ntrust=1\r\n[zero.tvi2]\r\ntrust=0\r\n");
  EXPECT_EQ(start({L"kept.tvi2", L"zero.tvi2"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g_asked, std::vector<std::wstring>{L"zero.tvi2"});
  const std::string saved = list();
  EXPECT_EQ(saved.find("gone"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[zero.tvi2]\r\ntrust=1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[kept.tvi2]\r\ntrust=1\r\n"), std::string::npos) << saved;
}

TEST_F(TrustTest, DamagedListKeepsTheEntriesBeforeTheDamage) {
  TestSupport::writeFile(listPath(), "[first.tvi2]\r\ntrust=1\r\n[broken.tvi2]\r\nother=1\r\n[last.tvi2]\r\ntrust=1\r\n");
  TrustModuleService trust;
  EXPECT_EQ(trust.entries().size(), 1u);
  EXPECT_TRUE(trust.checkTrustModule(L"first.tvi2", nullptr));
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(TrustTest, ScriptsAreKeyedByFolderAndName) {
  // A list written on Windows keys its scripts with a backslash.
  TestSupport::writeFile(listPath(), "[old\\blur.anm2]\r\ntrust=1\r\n");
  TrustModuleService trust;
  const std::wstring folder = L"effects", old = L"old";
  EXPECT_TRUE(trust.checkTrustModule(L"glow.anm2", &folder));
  EXPECT_TRUE(trust.checkTrustModule(L"glow.anm2", &folder));
  EXPECT_TRUE(trust.checkTrustModule(L"blur.anm2", &old));
  EXPECT_EQ(g_asked, std::vector<std::wstring>{L"effects/glow.anm2"});
  trust.save();
  EXPECT_NE(list().find("[effects/glow.anm2]"), std::string::npos);
  EXPECT_NE(list().find("[old/blur.anm2]"), std::string::npos);
}

// A module named in bytes that are not UTF-8 is kept under those bytes: it
// is asked about once, and a module whose name only reads the same on the
// screen is another module.
TEST_F(TrustTest, AModuleNamedInBytesThatAreNotUtf8IsKeptByThem) {
  const std::wstring odd = System::fromNativePath("/p/caf\xE9.tvi2");
  EXPECT_EQ(start({odd}), std::vector<bool>{true});
  EXPECT_NE(list().find("[caf\xE9.tvi2]\r\ntrust=1\r\n"), std::string::npos) << list();
  EXPECT_EQ(start({odd, L"/p/caf\uFFFD.tvi2"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{System::fromNativePath("caf\xE9.tvi2"), L"caf\uFFFD.tvi2"}));
}

TEST_F(TrustTest, WithoutADialogNothingNewIsTrusted) {
  installed_.remove();
  EXPECT_EQ(start({L"new.tvi2"}), std::vector<bool>{false});
  // The effect framework reaches the list while it exists.
  TrustModuleService trust;
  EXPECT_EQ(Effect::neighbours().trust, &trust);
}

}  // namespace
}  // namespace PluginTest
