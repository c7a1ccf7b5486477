// A project, alias or legacy object file that is refused, whichever way
// it came in (a menu entry, a drop on the timeline, the preview or the
// scene list), is named in its box with the reason, after the text the
// refusal has always had; nothing of it comes in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "component/scene_list_component.h"
#include "dialog/installed_ui.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "effects/simple_inputs.h"
#include "menu/effect_menu.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/message_box.h"
#include "preview_fixture.h"
#include "recording_menu.h"
#include "support/test_support.h"
#include "system/file_name.h"
#include "system/memory_budget.h"
#include "system/neighbours.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace ComponentTest {
namespace {

namespace fs = std::filesystem;

// How the file comes in.
enum class Way {
  ObjectMenu,     // the timeline's menu on free space: an alias entry
  FilterMenu,     // the filter menu of an object: an effect alias entry
  TimelineDrop,
  PreviewDrop,
  SceneListDrop,
};

enum class Fault {
  TooLarge,    // more than the memory budget holds
  Unreadable,  // a folder under the file's name
  Malformed,
};

constexpr std::uint64_t kBudget = 1 << 20;

class FileRefusalTest : public PreviewFixture {
 protected:
  FileRefusalTest() : errorBox_(System::neighbours().showError, &Dialog::showErrorBox) {
    timeline_ = std::make_unique<Component::EditComponent>();
    service().updateLayout();
  }
  ~FileRefusalTest() override { timeline_.reset(); }

  // Where a file of the name is put: alias entries are made from the alias
  // folder, dropped files come from anywhere.
  fs::path place(Way way, const std::string& name) const {
    if (way != Way::ObjectMenu && way != Way::FilterMenu) return dir_.path() / name;
    std::wstring folder = L"%Alias%";
    System::FileName::expandVariable(folder);
    fs::create_directories(fs::path(folder));
    return fs::path(folder) / name;
  }

  void make(const fs::path& file, Fault fault, const std::string& text) {
    fs::remove_all(file);
    if (fault == Fault::Unreadable) {
      fs::create_directories(file);
      return;
    }
    // Comment lines past the budget, ahead of the file's own lines.
    const std::string padding = fault == Fault::TooLarge ? std::string(kBudget, ';') + "\r\n" : std::string();
    TestSupport::writeFile(file, padding + text);
  }

  // Brings the file in as the way does, the memory budget lowered meanwhile.
  void bringIn(Way way, const fs::path& file) {
    Effect::EffectService& registry = *Effect::EffectService::Get();
    registry.clearAliases();
    registry.registerAlias(L"object", Effect::kObjectAlias);
    registry.registerAlias(L"effect", Effect::kEffectAlias);
    const std::wstring entry = System::FileName::getBaseName(file.wstring());
    RecordingMenu menu;
    if (way == Way::ObjectMenu) timeline_->objectArea->fillContextMenu(menu, localX(10), rowY(2));
    if (way == Way::FilterMenu) {
      Menu::addEffectSelectMenuItems(menu, target_, 201, Menu::getObjectMedia(*target_), target_->effects[0].get());
    }
    Window::DropInfo info;
    info.files = {file.wstring()};
    System::MemoryBudget::setLimit(kBudget);
    switch (way) {
      case Way::ObjectMenu:
      case Way::FilterMenu: EXPECT_TRUE(menu.choose(entry)) << System::toUtf8(entry); break;
      case Way::TimelineDrop: timeline_->objectArea->procDrop(localX(10), rowY(2), info); break;
      case Way::PreviewDrop: preview().procDrop(0, 0, info); break;
      case Way::SceneListDrop: sceneList_.procDrop(0, 0, info); break;
    }
    System::MemoryBudget::setLimit(0);
    // Posted boxes show once the user-interface thread is free.
    Platform::UiThread::dispatchPosted();
  }

  // What the project holds: scenes, objects and their effects.
  std::vector<std::size_t> contents() {
    std::vector<std::size_t> counts{edit().project.scenes.size()};
    for (const auto& [id, scene] : edit().project.scenes) {
      for (std::int32_t layer = 0; layer < static_cast<std::int32_t>(scene->layers.size()); ++layer) {
        for (const auto& object : scene->getLayerObjectList(layer).objects) counts.push_back(object->effects.size());
      }
    }
    return counts;
  }

  std::int32_t localX(std::int32_t frame) { return timeline_->view().left(frame); }
  std::int32_t rowY(std::int32_t layer) { return timeline_->view().rowTop(layer) + 3; }

  System::Installer errorBox_;
  std::unique_ptr<Component::EditComponent> timeline_;
  Component::SceneListComponent sceneList_;
  std::shared_ptr<Edit::Object> target_;
  TestSupport::TempDir dir_;
};

TEST_F(FileRefusalTest, ARefusedFileIsNamedWithTheReasonWhicheverWayItCameIn) {
  constexpr const wchar_t* kAlias = L"エイリアスの読み込みに失敗しました";
  constexpr const wchar_t* kScene = L"シーンの読み込みに失敗しました";
  constexpr const wchar_t* kProject = L"プロジェクトの読み込みに失敗しました";
  const std::string kLegacyHeader = "[montax]\r\nwidth=320\r\nheight=180\r\nrate=30\r\nscale=1\r\n";
  const std::string kObject = "[Object]\r\nframe=0,29\r\n[Object.0]\r\neffect.name=図形\r\n";
  const std::string kEffect = "[Effect.0]\r\neffect.name=ぼかし\r\n";
  // The file's text is past the budget: what opening it needs, at least
  // for an alias or a legacy file, whose readers measure only the text.
  constexpr const wchar_t* kNeedsMemory =
      L"開くのに必要なメモリ: 少なくとも 2 MB (メモリの上限: 1 MB; 設定場所: 設定 → "
      L"キャッシュサイズの設定 → メモリの上限 [MB])";
  constexpr const wchar_t* kProjectNeedsMemory =
      L"開くのに必要なメモリ: 2 MB (メモリの上限: 1 MB; 設定場所: 設定 → "
      L"キャッシュサイズの設定 → メモリの上限 [MB])";
  struct Case {
    const char* what;
    Way way;
    const char* file;
    Fault fault;
    std::string text;
    const wchar_t* refusal;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {"object alias from the menu, too large", Way::ObjectMenu, "big.object", Fault::TooLarge, kObject, kAlias,
       kNeedsMemory},
      {"object alias from the menu, without effects", Way::ObjectMenu, "bare.object", Fault::Malformed,
       "[Object]\r\nframe=0,29\r\n", kAlias, L"no effect defined."},
      {"effect alias made an object from the menu, without effects", Way::ObjectMenu, "bare.effect",
       Fault::Malformed, "[misc]\r\nkey=1\r\n", kAlias, L"no effect defined."},
      {"effect alias added to an object, too large", Way::FilterMenu, "big.effect", Fault::TooLarge, kEffect, kAlias,
       kNeedsMemory},
      {"effect alias added to an object, without effects", Way::FilterMenu, "bare.effect", Fault::Malformed,
       "[misc]\r\nkey=1\r\n", kAlias, L"no effect defined."},
      {"object alias dropped on the timeline, unreadable", Way::TimelineDrop, "dir.object", Fault::Unreadable, "",
       kAlias, L"Access is denied."},
      {"object alias dropped on the timeline, one frame", Way::TimelineDrop, "short.object", Fault::Malformed,
       "[0]\r\nlayer=0\r\nframe=9\r\n[0.0]\r\neffect.name=図形\r\n", kAlias, L"not enough frame number list."},
      {"object alias dropped on the preview, too large", Way::PreviewDrop, "big.object", Fault::TooLarge, kObject,
       kAlias, kNeedsMemory},
      {"object alias dropped on the preview, unreadable", Way::PreviewDrop, "dir.object", Fault::Unreadable, "",
       kAlias, L"Access is denied."},
      {"legacy file dropped on the scene list, too large", Way::SceneListDrop, "big.mto", Fault::TooLarge,
       kLegacyHeader, kScene, kNeedsMemory},
      {"legacy file dropped on the scene list, unreadable", Way::SceneListDrop, "dir.mto", Fault::Unreadable, "",
       kScene, L"Access is denied."},
      {"legacy file dropped on the scene list, no header", Way::SceneListDrop, "other.mto", Fault::Malformed,
       "[other]\r\nx=1\r\n", kScene, L"montax section not found"},
      {"project dropped on the preview, too large", Way::PreviewDrop, "big.tvp2", Fault::TooLarge,
       "[project]\r\n", kProject, kProjectNeedsMemory},
  };
  target_ = placeFigure(0, 50, 0xFF0000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit().project.path.clear();
    if (edit().project.scenes.size() != 1 || scene().getLayerObjectList(0).objects.empty()) {
      resetScene(320, 180);
      target_ = placeFigure(0, 50, 0xFF0000);
    }
    const fs::path file = place(c.way, c.file);
    make(file, c.fault, c.text);
    const std::vector<std::size_t> before = contents();
    Platform::Ui::dialogScript().boxes.clear();
    bringIn(c.way, file);

    ASSERT_EQ(Platform::Ui::dialogScript().boxes.size(), 1u);
    const Platform::Ui::ShownBox& box = Platform::Ui::dialogScript().boxes[0];
    EXPECT_EQ(box.text, std::wstring(c.refusal) + L"\n" + file.wstring() + L"\n" + c.reason)
        << System::toUtf8(box.text);
    EXPECT_EQ(box.caption, L"Tavren Montax2");
    if (c.refusal != kProject) {
      EXPECT_EQ(contents(), before) << "nothing of the file came in";
    }
    // Entries of one name stand in both menus.
    fs::remove_all(file);
  }
}

// The save of a project past the memory budget warns (the work is saved)
// with what opening it needs, and opening it under that budget is refused
// naming the same figure, each in the interface's language: Japanese
// (the default) and the shipped English.
TEST_F(FileRefusalTest, TheMemoryLimitIsToldInTheInterfacesLanguageWithWhatOpeningNeeds) {
  System::Installer warningBox(System::neighbours().showWarning, &Dialog::showWarningBox);
  fs::create_directories(folders_.appData() / "Language");
  fs::copy_file(fs::path(TAVREN_DATA_DIR) / "Language" / "English.tvl2",
                folders_.appData() / "Language" / "English.tvl2");
  System::ServiceReference<Translate::TranslateService> reference;
  Translate::TranslateService* translation = Translate::TranslateService::Get();
  struct Told {
    const wchar_t* language;
    const wchar_t* saved;
    const wchar_t* refused;
    const wchar_t* needs;
    const wchar_t* limit;
  };
  const Told cases[] = {
      {L"", L"保存しましたが、このファイルを開くにはメモリの上限を上げる必要があります",
       L"プロジェクトの読み込みに失敗しました", L"開くのに必要なメモリ: ",
       L" MB (メモリの上限: 1 MB; 設定場所: 設定 → キャッシュサイズの設定 → メモリの上限 [MB])"},
      {L"English", L"Saved, but opening this file needs a higher memory limit", L"Could not open the project",
       L"Memory needed to open it: ",
       L" MB (memory limit: 1 MB; set at: Settings → Cache size settings → Memory limit [MB])"},
  };
  const fs::path file = dir_.path() / "large.tvp2";
  auto& boxes = Platform::Ui::dialogScript().boxes;
  for (const Told& c : cases) {
    SCOPED_TRACE(System::toUtf8(c.language));
    translation->language = c.language;
    translation->load();
    // The refused open of the round before left an empty project.
    resetScene(320, 180);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = true;
      for (std::int32_t i = 0; i < 2000; ++i)
        section.getScene().createObject(Effect::FigureLoad::kName, i % 20, i / 20 * 30, i / 20 * 30 + 24);
    }
    boxes.clear();
    edit().project.path = file.wstring();
    System::MemoryBudget::setLimit(kBudget);
    ASSERT_TRUE(edit().saveCurrentProject());
    System::MemoryBudget::setLimit(0);
    Platform::UiThread::dispatchPosted();
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring head = std::wstring(c.saved) + L"\n" + file.wstring() + L"\n" + c.needs;
    ASSERT_EQ(boxes[0].text.rfind(head, 0), 0u) << System::toUtf8(boxes[0].text);
    const std::wstring figure = boxes[0].text.substr(head.size(), boxes[0].text.find(L' ', head.size()) - head.size());
    EXPECT_GT(std::stoi(figure), 1);
    EXPECT_EQ(boxes[0].text, head + figure + c.limit);
    EXPECT_EQ(boxes[0].type & 0xF0, Platform::Ui::MB_ICONWARNING) << "the work is saved";

    boxes.clear();
    bringIn(Way::PreviewDrop, file);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::wstring(c.refused) + L"\n" + file.wstring() + L"\n" + c.needs + figure + c.limit);
    EXPECT_EQ(boxes[0].type & 0xF0, Platform::Ui::MB_ICONERROR);
  }
  translation->language = L"";
  translation->load();
}

}  // namespace
}  // namespace ComponentTest
