// The trust list: questions asked once, answers kept in "module.ini" across
// starts with the digest of what was trusted, so that a file replaced at a
// trusted path is asked about again; entries of removed modules dropped,
// entries of project code kept while their file is there.
#include <filesystem>

#include "plugin/neighbours.h"
#include "plugin/trust_module_service.h"
#include "plugin_fixture.h"
#include "system/digest.h"
#include "system/file.h"
#include "system/installer.h"

namespace PluginTest {
namespace {

namespace fs = std::filesystem;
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

  // A module file of the folder (made when missing) with the content.
  std::wstring module(const std::string& folder, const std::string& name, const std::string& content = "module") {
    fs::create_directories(files_ / folder);
    TestSupport::writeFile(files_ / folder / name, content);
    return (files_ / folder / name).wstring();
  }
  static std::string digestOf(const std::string& content) { return System::toHex(System::sha256(content)); }

  // One start of the program: the list is loaded, the modules are asked
  // about, and it is saved.
  std::vector<bool> start(const std::vector<std::wstring>& modules) {
    TrustModuleService trust;
    std::vector<bool> answers;
    for (const std::wstring& path : modules) answers.push_back(trust.checkTrustModuleFile(path));
    trust.save();
    return answers;
  }

  std::string list() const { return TestSupport::readFile(folders_.appData() / "module.ini"); }
  std::filesystem::path listPath() const { return folders_.appData() / "module.ini"; }

  TestSupport::FolderVariables folders_;
  TestSupport::TempDir files_;
  System::Installer installed_;
};

TEST_F(TrustTest, TrustedModulesAreAskedAboutOnce) {
  EXPECT_EQ(start({module("p", "a.tvi2", "A"), module("p", "b.tvo2", "B")}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{L"a.tvi2", L"b.tvo2"}));
  const std::string saved = list();
  EXPECT_NE(saved.find("[a.tvi2]\r\ntrust=1\r\nsha256=" + digestOf("A") + "\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[b.tvo2]\r\ntrust=1\r\nsha256=" + digestOf("B") + "\r\n"), std::string::npos) << saved;

  // The same module found in another folder shares the key.
  g_asked.clear();
  const auto before = std::filesystem::last_write_time(listPath()) - std::chrono::hours(1);
  std::filesystem::last_write_time(listPath(), before);
  EXPECT_EQ(start({module("p", "b.tvo2", "B"), module("other", "a.tvi2", "A")}), (std::vector<bool>{true, true}));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(std::filesystem::last_write_time(listPath()), before) << "nothing changed, nothing written";
}

TEST_F(TrustTest, AModuleReplacedAtATrustedPathIsAskedAboutAgain) {
  const std::wstring path = module("p", "a.tvi2", "trusted");
  EXPECT_EQ(start({path}), std::vector<bool>{true});
  module("p", "a.tvi2", "replaced");
  g_answer = false;
  EXPECT_EQ(start({path}), std::vector<bool>{false});
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{L"a.tvi2", L"a.tvi2"}));
  EXPECT_NE(list().find(digestOf("trusted")), std::string::npos) << "a declined file changes nothing";
  // The content trusted before is trusted again; the new one when trusted.
  module("p", "a.tvi2", "trusted");
  EXPECT_EQ(start({path}), std::vector<bool>{true});
  module("p", "a.tvi2", "replaced");
  g_answer = true;
  EXPECT_EQ(start({path}), std::vector<bool>{true});
  EXPECT_EQ(g_asked.size(), 3u);
  EXPECT_NE(list().find(digestOf("replaced")), std::string::npos);
  // A module that cannot be read is neither trusted nor asked about.
  EXPECT_EQ(start({(files_ / "p" / "gone.tvi2").wstring(), (files_ / "p").wstring()}), (std::vector<bool>{false, false}));
  EXPECT_EQ(g_asked.size(), 3u);
}

TEST_F(TrustTest, EntriesWrittenBeforeDigestsTakeTheFileFoundOnceThenFollowIt) {
  // Written before content was kept: the file found now is taken for the
  // one the user trusted, and a later change is asked about.
  TestSupport::writeFile(listPath(), "[old.tvi2]\r\ntrust=1\r\n");
  const std::wstring path = module("p", "old.tvi2", "as found");
  EXPECT_EQ(start({path}), std::vector<bool>{true});
  EXPECT_TRUE(g_asked.empty());
  EXPECT_NE(list().find("[old.tvi2]\r\ntrust=1\r\nsha256=" + digestOf("as found")), std::string::npos) << list();
  module("p", "old.tvi2", "changed");
  g_answer = false;
  EXPECT_EQ(start({path}), std::vector<bool>{false});
  EXPECT_EQ(g_asked, std::vector<std::wstring>{L"old.tvi2"});
}

TEST_F(TrustTest, DecliningLeavesNoTrace) {
  g_answer = false;
  const std::wstring path = module("p", "a.tvi2");
  EXPECT_EQ(start({path}), std::vector<bool>{false});
  EXPECT_EQ(list().find("a.tvi2"), std::string::npos);
  EXPECT_EQ(start({path}), std::vector<bool>{false});
  EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(TrustTest, RemovedModulesDropOutAndZeroMeansAskAgain) {
  const std::string kept = "[kept.tvi2]\r\ntrust=1\r\nsha256=" + digestOf("module") + "\r\n";
  TestSupport::writeFile(listPath(), "[gone.tvi2]\r\ntrust=1\r\n" + kept + "[zero.tvi2]\r\ntrust=0\r\n");
  EXPECT_EQ(start({module("p", "kept.tvi2"), module("p", "zero.tvi2")}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g_asked, std::vector<std::wstring>{L"zero.tvi2"});
  const std::string saved = list();
  EXPECT_EQ(saved.find("gone"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[zero.tvi2]\r\ntrust=1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(kept), std::string::npos) << saved;
}

TEST_F(TrustTest, DamagedListKeepsTheEntriesBeforeTheDamage) {
  TestSupport::writeFile(listPath(), "[first.tvi2]\r\ntrust=1\r\n[broken.tvi2]\r\nother=1\r\n[last.tvi2]\r\ntrust=1\r\n");
  TrustModuleService trust;
  EXPECT_EQ(trust.entries().size(), 1u);
  EXPECT_TRUE(trust.checkTrustModule(L"first.tvi2", nullptr, module("p", "first.tvi2")));
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(TrustTest, ScriptsAreKeyedByFolderAndName) {
  // A list written on Windows keys its scripts with a backslash.
  TestSupport::writeFile(listPath(), "[old\\blur.anm2]\r\ntrust=1\r\n");
  TrustModuleService trust;
  const std::wstring folder = L"effects", old = L"old";
  const std::wstring glow = module("effects", "glow.anm2"), blur = module("old", "blur.anm2");
  EXPECT_TRUE(trust.checkTrustModule(L"glow.anm2", &folder, glow));
  EXPECT_TRUE(trust.checkTrustModule(L"glow.anm2", &folder, glow));
  EXPECT_TRUE(trust.checkTrustModule(L"blur.anm2", &old, blur));
  EXPECT_EQ(g_asked, std::vector<std::wstring>{L"effects/glow.anm2"});
  trust.save();
  EXPECT_NE(list().find("[effects/glow.anm2]"), std::string::npos);
  EXPECT_NE(list().find("[old/blur.anm2]"), std::string::npos);
}

// A module named in bytes that are not UTF-8 is kept under those bytes: it
// is asked about once, and a module whose name only reads the same on the
// screen is another module.
TEST_F(TrustTest, AModuleNamedInBytesThatAreNotUtf8IsKeptByThem) {
  // The same content under both names.
  const auto file = [&](const std::string& name) {
    fs::create_directories(files_ / "p");
    TestSupport::writeFile(files_ / "p" / name, "module");
    return System::fromNativePath((files_ / "p" / name).string());
  };
  const std::wstring odd = file("caf\xE9.tvi2"), lookalike = file("caf\xEF\xBF\xBD.tvi2");
  EXPECT_EQ(start({odd}), std::vector<bool>{true});
  EXPECT_NE(list().find("[caf\xE9.tvi2]\r\ntrust=1\r\n"), std::string::npos) << list();
  EXPECT_EQ(start({odd, lookalike}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{System::fromNativePath("caf\xE9.tvi2"), L"caf\uFFFD.tvi2"}));
}

TEST_F(TrustTest, WithoutADialogNothingNewIsTrusted) {
  installed_.remove();
  EXPECT_EQ(start({module("p", "new.tvi2")}), std::vector<bool>{false});
  // The effect framework reaches the list while it exists.
  TrustModuleService trust;
  EXPECT_EQ(Effect::neighbours().trust, &trust);
}

// Code of a project file is trusted by the file's path and the code's
// digest, kept at once and across starts while the file is there.
TEST_F(TrustTest, ProjectCodeIsKeptByPathAndDigestWhileTheFileIsThere) {
  const std::wstring project = module("projects", "a.tvp2"), other = module("projects", "b.tvp2");
  const System::Digest code = System::sha256("<?os.execute('x')?>"), changed = System::sha256("<?os.exit()?>");
  {
    TrustModuleService trust;
    EXPECT_FALSE(trust.isTrustedCode(project, code));
    trust.trustCode(project, code);
    trust.trustCode(project + L"\nx", code);
  }
  EXPECT_NE(list().find("trust=1\r\nsha256=" + System::toHex(code)), std::string::npos) << "written at once";
  EXPECT_EQ(list().find("\nx"), std::string::npos) << "a line break would break the list";
  // A start that asks about modules keeps it; so does one that asks nothing.
  start({module("p", "a.tvi2")});
  start({});
  {
    TrustModuleService trust;
    EXPECT_TRUE(trust.isTrustedCode(project, code));
    EXPECT_FALSE(trust.isTrustedCode(project, changed)) << "other code in the same file";
    EXPECT_FALSE(trust.isTrustedCode(other, code)) << "the same code in another file";
  }
  fs::remove(files_ / "projects" / "a.tvp2");
  start({});
  EXPECT_EQ(list().find("a.tvp2"), std::string::npos) << list();
  EXPECT_TRUE(g_asked.size() == 1u);
}

}  // namespace
}  // namespace PluginTest
