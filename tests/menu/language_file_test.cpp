// The shipped English language file against the program that uses it. The
// texts come from the program itself, never from a list kept here: with
// English chosen, what the running program builds from its own tables (the
// menu bar and its menus, the effect registry's effects, labels, items,
// choices and movements, the default names, the settings dialogs) must
// read without a Japanese character; and every Japanese text written in
// the sources must be a text of the file, so that a new one is not
// forgotten.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dialog/dialog_template.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_define.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "menu/menu_fixture.h"
#include "platform/ui/dialog.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/window_service.h"

namespace MenuTest {
namespace {

namespace fs = std::filesystem;

bool isJapanese(wchar_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}
bool hasJapanese(const std::wstring& text) { return std::any_of(text.begin(), text.end(), isJapanese); }

// The texts still Japanese, each once, with where they were met.
class Untranslated {
 public:
  void check(const std::wstring& text, const char* where) {
    if (hasJapanese(text)) found_.insert(System::toUtf8(text) + "  (" + where + ")");
  }
  std::string report() const {
    std::string out;
    for (const std::string& line : found_) out += line + "\n";
    return out;
  }
  bool empty() const { return found_.empty(); }

 private:
  std::set<std::string> found_;
};

// The wide string literals of a C++ source with a Japanese character,
// comments skipped, escapes resolved.
void collectLiterals(const std::wstring& source, std::set<std::wstring>& into) {
  std::size_t i = 0;
  while (i < source.size()) {
    if (source.compare(i, 2, L"//") == 0) {
      i = source.find(L'\n', i);
      continue;
    }
    if (source.compare(i, 2, L"/*") == 0) {
      i = source.find(L"*/", i + 2);
      i = i == std::wstring::npos ? i : i + 2;
      continue;
    }
    if (source[i] == L'\'') {
      for (++i; i < source.size() && source[i] != L'\''; ++i) i += source[i] == L'\\' ? 1 : 0;
      ++i;
      continue;
    }
    if (source[i] != L'"') {
      ++i;
      continue;
    }
    const bool wide = i > 0 && source[i - 1] == L'L' && (i < 2 || !std::iswalnum(source[i - 2]));
    std::wstring text;
    for (++i; i < source.size() && source[i] != L'"'; ++i) {
      if (source[i] != L'\\') {
        text += source[i];
        continue;
      }
      const wchar_t escaped = source[++i];
      text += escaped == L'n' ? L'\n' : escaped == L't' ? L'\t' : escaped == L'0' ? L'\0' : escaped;
    }
    ++i;
    if (wide && hasJapanese(text)) into.insert(text);
  }
}

std::set<std::wstring> japaneseLiteralsOfTheSources() {
  std::set<std::wstring> literals;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAVREN_DATA_DIR).parent_path() / "src")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    collectLiterals(System::toWide(bytes.str()), literals);
  }
  return literals;
}

class LanguageFileTest : public ProgramFixture {
 protected:
  LanguageFileTest() {
    // Shipped beside the program, as the build lays it out.
    fs::create_directories(folders_.install() / "Language");
    fs::copy_file(fs::path(TAVREN_DATA_DIR) / "Language" / "English.tvl2",
                  folders_.install() / "Language" / "English.tvl2");
  }

  static void chooseEnglish() {
    Translate::TranslateService* translation = Translate::TranslateService::Get();
    ASSERT_EQ(translation->getLanguageList(), (std::vector<std::wstring>{L"Default", L"English"}));
    translation->language = L"English";
    translation->reload();
    ASSERT_TRUE(Translate::isActive());
  }
};

TEST_F(LanguageFileTest, MenusAndDefaultNamesOfTheRunningProgramReadEnglish) {
  Untranslated left;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    Ui::HMENU bar = Ui::getMenu(Window::WindowService::Get()->getWindow());
    for (int position = 0; position < 5; ++position) {
      std::wstring title;
      Ui::getMenuString(bar, static_cast<Ui::UINT>(position), &title, Ui::MF_BYPOSITION);
      left.check(title, "menu bar");
      for (const std::wstring& item : texts(topMenu(position))) left.check(item, "menu");
    }
    left.check(Edit::Scene::getDefaultName(0), "scene name");
    left.check(Edit::Scene::getDefaultName(1), "scene name");
    EXPECT_EQ(Edit::EditService::Get()->getLayerName(0), L"Layer1");
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(left.empty()) << left.report();
}

TEST_F(LanguageFileTest, TheEffectRegistryReadsEnglish) {
  Untranslated left;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    Effect::EffectService& registry = *Effect::EffectService::Get();
    const auto effectText = [](const std::wstring& text) {
      return std::wstring(Translate::translate(Translate::Table::Effect, text.c_str()));
    };
    for (Effect::EffectMenuDefine* define : registry.getEffectMenuList(0, 0, 0)) {
      left.check(define->getDisplayName(), "effect");
      const std::shared_ptr<Effect::EffectBase> effect = registry.createEffect(define->getName());
      if (!effect) continue;
      left.check(effect->getDisplayName(), "effect");
      for (Effect::EffectItem* item : effect->items) {
        left.check(effectText(item->name), "item");
        const auto* select = dynamic_cast<Effect::EffectItemSelect*>(item);
        if (select == nullptr || dynamic_cast<Effect::EffectItemFontSelect*>(item) != nullptr) continue;
        // The rows show each choice through the effect table.
        for (const auto& [value, name] : select->list->getNames()) left.check(effectText(name), "choice");
      }
    }
    for (const std::wstring& label : registry.getLabelList()) {
      std::wstring part;
      std::wistringstream parts(label);
      while (std::getline(parts, part, L'\\')) left.check(effectText(part), "label");
    }
    for (Effect::MovementDefine* define : registry.getMovementMenuList(nullptr))
      left.check(define->getDisplayName(), "movement");
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(left.empty()) << left.report();
}

// Every dialog of the Settings menu, as it opens: its title and the texts
// of its controls.
TEST_F(LanguageFileTest, TheSettingsDialogsReadEnglish) {
  Untranslated left;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    const std::vector<std::wstring> items = texts(topMenu(3));
    for (const std::wstring& item : items) {
      script().dialogActions.push_back([&left](Ui::HDIALOG dialog) {
        for (Ui::HCONTROL control : Ui::dialogControls(dialog)) left.check(Ui::getControlText(control), "dialog");
      });
      choose(3, item);
    }
    for (const std::wstring& title : script().dialogTitles) left.check(title, "dialog title");
    EXPECT_EQ(script().dialogTitles.size(), items.size());
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(left.empty()) << left.report();
}

TEST_F(LanguageFileTest, EveryJapaneseTextOfTheSourcesIsInTheFile) {
  const std::set<std::wstring> literals = japaneseLiteralsOfTheSources();
  ASSERT_GT(literals.size(), 500u);
  Untranslated missing;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    const Translate::TranslateService& service = *Translate::TranslateService::Get();
    for (const std::wstring& text : literals) {
      bool found = false;
      for (int table = 0; table < Translate::kTableCount; ++table) {
        const Translate::TranslateTable& entries = service.getTable(static_cast<Translate::Table>(table));
        found = found || entries.find(text) != entries.end();
      }
      if (!found) missing.check(text, "no entry");
    }
  });
  EXPECT_TRUE(missing.empty()) << missing.report();
}

}  // namespace
}  // namespace MenuTest
