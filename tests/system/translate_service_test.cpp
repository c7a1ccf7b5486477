#include "system/translate_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/setting_service.h"

namespace fs = std::filesystem;

namespace {

// Sets the locale variables for one test and puts them back.
class Locale {
 public:
  explicit Locale(const char* lang) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    setenv("LANG", lang, 1);
  }
  ~Locale() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

int g_rebuilds = 0;
std::vector<std::wstring> g_information;

class TranslateServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(folders_.install() / "style.conf", "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n");
    g_rebuilds = 0;
    g_information.clear();
    installed_.install(System::neighbours().rebuildUserInterface, [] { ++g_rebuilds; });
    installed_.install(System::neighbours().showInformation,
                       [](const std::wstring& text) { g_information.push_back(text); });
  }
  void TearDown() override { installed_.remove(); }
  System::Installer installed_;

  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path languageFolder() const { return folders_.appData() / "Language"; }
  fs::path mainIni() const { return folders_.appData() / "tavren2.ini"; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TestSupport::FolderVariables folders_;
};

TEST_F(TranslateServiceTest, AutomaticChoiceTakesTheFirstLanguageFileUnlessJapanese) {
  write(languageFolder() / "English.tvl2", "[Menu]\nファイル=File\n");
  write(languageFolder() / "French.tvl2", "[Menu]\nファイル=Fichier\n");
  struct Case {
    const char* lang;
    const wchar_t* chosen;
    bool active;
  };
  for (const Case& c : {Case{"en_US.UTF-8", L"English", true}, Case{"ja_JP.UTF-8", L"", false}}) {
    Locale locale(c.lang);
    fs::remove(mainIni());
    {
      System::ServiceReference<Setting::SettingService> settings;
      System::ServiceReference<Translate::TranslateService> translate;
      Translate::TranslateService& service = *Translate::TranslateService::Get();
      EXPECT_EQ(service.language, c.chosen) << c.lang;
      EXPECT_EQ(Translate::isActive(), c.active) << c.lang;
      EXPECT_EQ(service.translateMenu(L"ファイル"), c.active ? L"File" : L"ファイル") << c.lang;
    }
    // The choice replaces "*" for good.
    EXPECT_NE(read(mainIni()).find(std::string("[Translate]\r\nLanguage=") + (c.active ? "English" : "") + "\r\n"),
              std::string::npos)
        << read(mainIni());
  }
}

TEST_F(TranslateServiceTest, AutomaticChoiceWithoutLanguageFilesIsNone) {
  Locale locale("C");
  System::ServiceReference<Translate::TranslateService> translate;
  EXPECT_EQ(Translate::TranslateService::Get()->language, L"");
  EXPECT_FALSE(Translate::isActive());
  EXPECT_EQ(Translate::TranslateService::Get()->getLanguageList(), std::vector<std::wstring>{L"Default"});
}

TEST_F(TranslateServiceTest, LanguageFileFillsTheFiveTables) {
  write(languageFolder() / "English.tvl2",
        "[Effect]\nぼかし=Blur\n"
        "[Message]\nA\\nB=first\\nsecond\n; comment=ignored\n"
        "[Menu]\nファイル=File\n編集=\n"
        "[Dialog]\n設定=Settings\n"
        "[Name]\nLayer=Ebene\n"
        "[Other]\nx=y\n");
  write(languageFolder() / "English.tvl22", "");
  write(mainIni(), "[Translate]\nLanguage=English\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  const Translate::TranslateService& service = *Translate::TranslateService::Get();
  ASSERT_TRUE(Translate::isActive());
  EXPECT_STREQ(service.effectTable().translate(L"ぼかし"), L"Blur");
  EXPECT_STREQ(service.messageTable().translate(L"A\nB"), L"first\nsecond");
  EXPECT_EQ(service.messageTable().size(), 1u);
  EXPECT_EQ(service.translateMenu(L"ファイル"), L"File");
  EXPECT_EQ(service.translateMenu(L"編集"), L"編集") << "an empty value maps a text to itself";
  EXPECT_STREQ(service.dialogTable().translate(L"設定"), L"Settings");
  EXPECT_STREQ(Translate::translate(Translate::Table::Name, L"Layer"), L"Ebene");

  const wchar_t* missing = L"not in any table";
  EXPECT_EQ(service.effectTable().translate(missing), missing);
  EXPECT_EQ(service.effectTable().translate(nullptr), nullptr);
  EXPECT_EQ(service.effectTable().find(L"none"), service.effectTable().end());
  EXPECT_EQ(service.getLanguageList(), (std::vector<std::wstring>{L"Default", L"English"}));
}

// The language files shipped beside the executable are offered after the
// user's own and read when chosen; a user's file of the same name wins.
TEST_F(TranslateServiceTest, ShippedLanguageFilesAreOfferedAndTheUsersOwnCopyWins) {
  write(folders_.install() / "Language" / "English.tvl2", "[Menu]\nファイル=File\n");
  write(folders_.install() / "Language" / "German.tvl2", "[Menu]\nファイル=Datei\n");
  write(languageFolder() / "French.tvl2", "[Menu]\nファイル=Fichier\n");
  write(mainIni(), "[Translate]\nLanguage=English\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  Translate::TranslateService& service = *Translate::TranslateService::Get();
  EXPECT_EQ(service.getLanguageList(), (std::vector<std::wstring>{L"Default", L"French", L"English", L"German"}));
  EXPECT_EQ(service.translateMenu(L"ファイル"), L"File");
  write(languageFolder() / "English.tvl2", "[Menu]\nファイル=My file\n");
  service.reload();
  EXPECT_EQ(service.translateMenu(L"ファイル"), L"My file");
  EXPECT_EQ(service.getLanguageList(), (std::vector<std::wstring>{L"Default", L"English", L"French", L"German"}));
}

TEST_F(TranslateServiceTest, ErrorTextsPostedToTheUserInterfaceThreadShowTranslated) {
  write(languageFolder() / "English.tvl2", "[Message]\nこのファイルには対応していません=This file is not supported\n");
  write(mainIni(), "[Translate]\nLanguage=English\n");
  static std::vector<std::wstring> shown;
  shown.clear();
  installed_.install(System::neighbours().showError, [](const std::wstring& text) { shown.push_back(text); });
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  for (const wchar_t* text : {L"このファイルには対応していません", L"not in the table"})
    Event::EventService::Get()->processEventCommandMessage(Event::EventCommandType::ShowError,
                                                           reinterpret_cast<std::int64_t>(new std::wstring(text)));
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"This file is not supported", L"not in the table"}));
}

TEST_F(TranslateServiceTest, MissingLanguageFileLeavesTranslationActiveButEmpty) {
  write(mainIni(), "[Translate]\nLanguage=Klingon\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  EXPECT_TRUE(Translate::isActive());
  EXPECT_EQ(Translate::TranslateService::Get()->language, L"Klingon");
  EXPECT_EQ(Translate::TranslateService::Get()->translateMenu(L"ファイル"), L"ファイル");
}

TEST_F(TranslateServiceTest, NoLanguageTranslatesNothing) {
  write(mainIni(), "[Translate]\nLanguage=\n");
  write(languageFolder() / "English.tvl2", "[Menu]\nファイル=File\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  EXPECT_FALSE(Translate::isActive());
  EXPECT_STREQ(Translate::translate(Translate::Table::Menu, L"ファイル"), L"ファイル");
}

// The toolkit's own texts follow every load: Japanese without a language
// file, else the file's stem.
TEST_F(TranslateServiceTest, EveryLoadTellsTheToolkitTheInterfaceLanguage) {
  static std::vector<std::wstring> told;
  told.clear();
  installed_.install(System::neighbours().toolkitLanguage, [](const std::wstring& language) { told.push_back(language); });
  write(languageFolder() / "English.tvl2", "[Menu]\nファイル=File\n");
  write(mainIni(), "[Translate]\nLanguage=\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  Translate::TranslateService& service = *Translate::TranslateService::Get();
  for (const wchar_t* language : {L"English", L"", L"Klingon"}) {
    service.language = language;
    service.reload();
  }
  EXPECT_EQ(told, (std::vector<std::wstring>{L"Japanese", L"English", L"Japanese", L"Klingon"}));
}

TEST_F(TranslateServiceTest, RegisteringALanguageFileCopiesChoosesAndReloads) {
  write(mainIni(), "[Translate]\nLanguage=\n");
  TestSupport::TempDir dropped;
  write(dropped / "German.tvl2", "[Menu]\nファイル=Datei\n[Message]\n言語ファイルを設定しました=Sprachdatei gesetzt\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  Translate::TranslateService& service = *Translate::TranslateService::Get();
  service.registerLanguageFile((dropped / "German.tvl2").wstring());
  EXPECT_TRUE(fs::exists(languageFolder() / "German.tvl2"));
  EXPECT_EQ(service.language, L"German");
  EXPECT_EQ(service.translateMenu(L"ファイル"), L"Datei");
  EXPECT_EQ(g_rebuilds, 1);
  EXPECT_EQ(g_information, std::vector<std::wstring>{L"Sprachdatei gesetzt"});
  // A file dropped from the language folder itself is chosen as it stands.
  service.language.clear();
  EXPECT_NO_THROW(service.registerLanguageFile((languageFolder() / "German.tvl2").wstring()));
  EXPECT_EQ(service.language, L"German");
  EXPECT_EQ(service.translateMenu(L"ファイル"), L"Datei");
  EXPECT_EQ(read(languageFolder() / "German.tvl2").find("[Menu]"), 0u);
}

TEST_F(TranslateServiceTest, FailedCopyThrowsAndChangesNothing) {
  write(mainIni(), "[Translate]\nLanguage=\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  Translate::TranslateService& service = *Translate::TranslateService::Get();
  TestSupport::TempDir nowhere;
  try {
    service.registerLanguageFile((nowhere / "Missing.tvl2").wstring());
    FAIL() << "expected the copy to fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("CopyFile() failed.", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("Translate::TranslateService::registerLanguageFile()"), std::string::npos);
  }
  EXPECT_EQ(service.language, L"");
  EXPECT_EQ(g_rebuilds, 0);
  EXPECT_TRUE(g_information.empty());
}

TEST_F(TranslateServiceTest, LookupsFromOtherThreadsSurviveReloads) {
  write(languageFolder() / "English.tvl2", "[Effect]\nぼかし=Blur\n");
  write(languageFolder() / "French.tvl2", "[Effect]\nぼかし=Flou\n");
  write(mainIni(), "[Translate]\nLanguage=English\n");
  System::ServiceReference<Setting::SettingService> settings;
  System::ServiceReference<Translate::TranslateService> translate;
  Translate::TranslateService& service = *Translate::TranslateService::Get();

  const wchar_t* before = service.effectTable().translate(L"ぼかし");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::wstring text = Translate::translate(Translate::Table::Effect, L"ぼかし");
      if (text != L"Blur" && text != L"Flou" && text != L"ぼかし") ++bad;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (int i = 0; i < 200 && std::chrono::steady_clock::now() < deadline; ++i) {
    service.language = i % 2 == 0 ? L"French" : L"English";
    service.reload();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  // A text handed out before the reloads is still intact.
  EXPECT_STREQ(before, L"Blur");
}

}  // namespace
