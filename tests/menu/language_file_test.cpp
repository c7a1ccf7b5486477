// The shipped English language file against the program that uses it. The
// texts come from the program itself, never from a list kept here: with
// English chosen, what the running program builds from its own tables (the
// menu bar and its menus, the effect registry's effects, labels, items,
// choices and movements, the default names, the settings dialogs and the
// information lists, a settings row's menu, the log panel's lines) must
// read without a Japanese character; and every Japanese text written in
// the sources must be a text of the file, so that a new one is not
// forgotten.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "component/log_component.h"
#include "component/setting_component.h"
#include "dialog/dialog_template.h"
#include "dialog/message_box.h"
#include "edit/edit_command.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_define.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effects/media_inputs.h"
#include "menu/menu_fixture.h"
#include "platform/d2d/d2d.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "plugin/input_service.h"
#include "plugin/output_service.h"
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

// What a dialog shows: its controls' texts, and a list view's column
// titles and cells as it draws them.
void readDialog(Untranslated& left, Ui::HDIALOG dialog, const char* where) {
  for (Ui::HCONTROL control : Ui::dialogControls(dialog)) {
    left.check(Ui::getControlText(control), where);
    if (Ui::getControlClass(control) != L"SysListView32") continue;
    for (int column = 0; column < Ui::listViewGetColumnCount(control); ++column) {
      left.check(Ui::listViewGetColumnTitle(control, column), where);
      for (int line = 0; line < Ui::listViewGetItemCount(control); ++line)
        left.check(Ui::listViewGetItemText(control, line, column), where);
    }
  }
}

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
      script().dialogActions.push_back([&left](Ui::HDIALOG dialog) { readDialog(left, dialog, "dialog"); });
      choose(3, item);
    }
    for (const std::wstring& title : script().dialogTitles) left.check(title, "dialog title");
    EXPECT_EQ(script().dialogTitles.size(), items.size());
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(left.empty()) << left.report();
}

// Readers that carry an information text, as plugin modules do.
class InformedReader final : public Plugin::InputPlugin {
 public:
  InformedReader() : InputPlugin(L"informed", L"Informed\0*.informed\0", L"Informed reader 1.0", kReadsVideo) {}
  std::shared_ptr<Plugin::InputFile> createInputFile(const std::wstring&, std::int32_t) override { return {}; }
};
class InformedWriter final : public Plugin::OutputPlugin {
 public:
  InformedWriter() : OutputPlugin(L"informed", L"Informed\0*.informed\0", L"Informed writer 1.0", kVideo) {}
  std::shared_ptr<Plugin::OutputFile> createOutputFile() override { return {}; }
};

// The information lists of the Etc menu with a plugin of each kind and a
// script of each kind; the label column of the add-object menu's settings.
TEST_F(LanguageFileTest, TheInformationListsAndTheMenuLabelsReadEnglish) {
  fs::create_directories(folders_.appData() / "Script");
  for (const char* file : {"filter.anm2", "object.obj2", "camera.cam2", "move.tra2"}) {
    TestSupport::writeFile(folders_.appData() / "Script" / file, "--information:Mine\nlocal x = 1\n");
    // The user trusts each at start-up.
    script().dialogActions.push_back([](Ui::HDIALOG d) { Ui::clickControl(Ui::findControl(d, 6)); });
  }
  Untranslated left;
  std::vector<int> lines;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    const std::size_t titlesBefore = script().dialogTitles.size();
    Plugin::InputService::Get()->registerPlugin("InformedReader", [] { return std::make_shared<InformedReader>(); });
    Plugin::OutputService::Get()->registerPlugin("InformedWriter", [] { return std::make_shared<InformedWriter>(); });
    const auto read = [&](Ui::HDIALOG dialog) {
      readDialog(left, dialog, "list");
      for (Ui::HCONTROL control : Ui::dialogControls(dialog))
        if (Ui::getControlClass(control) == L"SysListView32") lines.push_back(Ui::listViewGetItemCount(control));
    };
    for (int i = 0; i < 3; ++i) script().dialogActions.push_back(read);
    choose(4, L"Plugin information");
    choose(4, L"Script information");
    choose(3, L"Add-object menu settings");
    for (std::size_t i = titlesBefore; i < script().dialogTitles.size(); ++i)
      left.check(script().dialogTitles[i], "dialog title");
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(left.empty()) << left.report();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], 2) << "a reader and a writer";
  EXPECT_EQ(lines[1], 4) << "a script of each kind";
  EXPECT_GT(lines[2], 50);
}

// The settings line of each export's save dialog, which some savers put
// together from translated parts (the numbered output's transparency and
// its setting), reads as English words.
TEST_F(LanguageFileTest, TheExportDialogsSettingLinesReadEnglish) {
  std::vector<std::wstring> lines;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    for (const wchar_t* item : {L"AVI file output", L"PNG file output", L"JPEG file output", L"Numbered file output"}) {
      script().fileAnswers.push_back(std::nullopt);
      choose(0, item);
    }
    for (const Ui::ShownFileDialog& dialog : script().fileDialogs) lines.push_back(dialog.stripText);
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(lines.size(), 4u);
  Untranslated left;
  for (const std::wstring& line : lines) left.check(line, "settings line");
  EXPECT_TRUE(left.empty()) << left.report();
  EXPECT_EQ(lines[3], L"PNG transparency:On / JPEG quality:90");
}

// The YUV menu of a movie's file row, as the settings window shows it.
TEST_F(LanguageFileTest, TheYuvMenuOfAMovieReadsEnglish) {
  Untranslated left;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    const std::shared_ptr<Effect::EffectBase> effect = Effect::EffectService::Get()->createEffect(L"動画ファイル");
    auto* movie = dynamic_cast<Effect::MovieLoad*>(effect.get());
    ASSERT_NE(movie, nullptr);
    script().menuAnswers.push_back(std::nullopt);
    Window::WindowService::Get()->findClient<Component::SettingComponent>()->showPopupMenu(movie->getYuvMenu());
    ASSERT_EQ(script().menus.size(), 1u);
    for (const std::wstring& item : script().menus[0]) left.check(item, "menu");
    EXPECT_NE(std::find(script().menus[0].begin(), script().menus[0].end(), L"  Limited"), script().menus[0].end());
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(left.empty()) << left.report();
}

// What the log panel draws after start-up, edits and an error box, and
// what it copies: the lines that tell the user what happened read English.
TEST_F(LanguageFileTest, TheLogPanelReadsEnglish) {
  Untranslated left;
  std::vector<std::wstring> drawn;
  std::wstring copied;
  runProgram([&] {
    ASSERT_NO_FATAL_FAILURE(chooseEnglish());
    Window::WindowService& windows = *Window::WindowService::Get();
    auto* log = windows.findClient<Component::LogComponent>();
    ASSERT_NE(log, nullptr);
    windows.showClient(*log);
    Edit::EditCommand::createObject(L"図形", 0, 0, {});
    const std::shared_ptr<Edit::Object> figure = Edit::EditService::Get()->getCurrentScene()->focusObject;
    ASSERT_TRUE(figure);
    Edit::EditCommand::setEffect(Effect::EffectService::Get()->findEffect(L"ぼかし"), figure, nullptr, false);
    for (Effect::EffectItem* item : figure->effects.front()->items) {
      if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
        Edit::EditCommand::setMovement(figure, *number, L"直線移動");
        break;
      }
    }
    Dialog::showError(L"このファイルには対応していません");
    Platform::D2d::setDrawnTextRecorder([&](const std::wstring& text) { drawn.push_back(text); });
    log->view.tick();
    Platform::D2d::setDrawnTextRecorder({});
    copied = log->collectLog();
  });
  EXPECT_TRUE(shown.empty());
  for (const std::wstring& text : drawn) left.check(text, "drawn");
  left.check(copied, "copied");
  EXPECT_TRUE(left.empty()) << left.report();
  EXPECT_NE(copied.find(L"create object [Figure]"), std::wstring::npos) << System::toUtf8(copied);
  EXPECT_NE(copied.find(L"This file is not supported"), std::wstring::npos);
  const auto newest = std::find_if(drawn.begin(), drawn.end(), [](const std::wstring& text) {
    return text.find(L"not supported") != std::wstring::npos;
  });
  EXPECT_NE(newest, drawn.end()) << "the error is in the bottom row";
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
