// Objects built from the catalogue classes through the edit model: a
// project whose objects carry every class reads back with every item value,
// and control effects give way to one another by their object type.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "edit/edit_service.h"
#include "edit/file_form.h"
#include "effect/builtin_names.h"
#include "effect/movement.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "effects/builtin_effects.h"
#include "effects/builtin_list.h"
#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"
#include "support/edit_services.h"
#include "support/test_support.h"
#include "system/file.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace EffectsTest {
namespace {

void plainDesktop(Platform::SystemMetrics& metrics) { metrics = {}; }

// Another listed value than the current one; an unlisted one when the list
// is empty here (figures and wipes need the resource service).
std::int32_t otherChoice(const Effect::EffectItemSelect::SharedList& list, std::int32_t value) {
  for (const auto& [listed, name] : list.getNames()) {
    if (listed != value) return listed;
  }
  return value + 1;
}

// Moves an item off its default through its own kind.
void changeItem(Effect::EffectItem& item, const std::wstring& file) {
  using namespace Effect;
  if (auto* number = dynamic_cast<EffectItemNumber*>(&item)) {
    const std::int32_t value = number->defaultValue != number->maximum ? number->maximum : number->minimum;
    for (auto& stored : number->values) stored = value;
  } else if (auto* integer = dynamic_cast<EffectItemInteger*>(&item)) {
    integer->value = integer->value != integer->maximum ? integer->maximum : integer->minimum;
  } else if (auto* check = dynamic_cast<EffectItemCheck*>(&item)) {
    check->value = !check->value;
  } else if (auto* text = dynamic_cast<EffectItemText*>(&item)) {
    text->value = L"一行目\n二行目\\";
  } else if (auto* string = dynamic_cast<EffectItemString*>(&item)) {
    string->value = L"文字列";
  } else if (auto* color = dynamic_cast<EffectItemColor*>(&item)) {
    color->red = 1, color->green = 2, color->blue = 3, color->unset = false;
  } else if (dynamic_cast<EffectItemFontSelect*>(&item) != nullptr) {
    // The installed fonts decide what a font item can hold.
  } else if (auto* select = dynamic_cast<EffectItemSelect*>(&item)) {
    select->value = otherChoice(*select->list, select->value);
  } else if (auto* yuv = dynamic_cast<EffectItemYUV*>(&item)) {
    yuv->range = 1;
  } else if (auto* group = dynamic_cast<EffectItemNumberGroup*>(&item)) {
    group->linked = !group->linked;
  } else if (item.getFilePath() != nullptr) {
    item.setFilePath(file);
  }
}

class RoundTripTest : public ::testing::Test {
 protected:
  RoundTripTest() {
    installed_.install(Platform::neighbours().desktopMetrics, &plainDesktop);
    std::ofstream(folders_.install() / "style.conf")
        << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n";
    settings_.emplace();
    services_.emplace(&Effect::builtinEffects);
  }
  ~RoundTripTest() override {
    services_.reset();
    settings_.reset();
    installed_.remove();
  }

  Edit::EditService& edit() { return *Edit::EditService::Get(); }

  TestSupport::FolderVariables folders_;
  TestSupport::TempDir folder_;
  std::optional<System::ServiceReference<Setting::SettingService>> settings_;
  std::optional<TestSupport::EditServices> services_;
  System::Installer installed_;
};

// File items name a file whose folder and name hold bytes that are not
// UTF-8 (Latin-1, and CP932 after UTF-8 Japanese): those bytes are saved,
// so the project read back names the file that exists.
TEST_F(RoundTripTest, EveryClassKeepsEveryItemValue) {
  const std::filesystem::path media = folder_.path() / "caf\xE9" / "素材\x83\x65.png";
  std::filesystem::create_directories(media.parent_path());
  std::ofstream(media) << "x";
  const std::wstring mediaPath = System::fromNativePath(media.string());
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    Edit::Scene& scene = section.getScene();
    std::int32_t layer = 0;
    for (const Effect::BuiltinEffect& row : Effect::builtinEffects()) {
      if (row.name == nullptr) continue;
      const Effect::EffectDefine& define = Effect::EffectService::Get()->findEffect(row.name);
      // Outputs come with their inputs; the particle output replaces one.
      if (define.prototype->kind == Effect::kOutput) continue;
      const auto object = scene.createObject(row.name, layer++, 0, 29);
      object->boundaries = {10};
      for (auto& effect : object->effects) Edit::EffectManager::setSectionNum(*effect, 2);
    }
    const auto particle = scene.createObject(Effect::FigureLoad::kName, layer, 0, 29);
    Edit::EffectManager::addEffectByName(*particle, Effect::ParticleOutput::kName, nullptr);
    for (std::int32_t i = 0; i <= layer; ++i) {
      for (const auto& object : scene.getLayerObjectList(i).objects) {
        for (const auto& effect : object->effects) {
          for (Effect::EffectItem* item : effect->items) changeItem(*item, mediaPath);
        }
      }
    }
  }
  // What was saved, kept apart: clearing the project empties its scenes.
  struct Saved {
    std::int32_t layer;
    std::wstring effect;
    std::vector<std::unique_ptr<Effect::EffectItem>> items;
  };
  std::vector<Saved> saved;
  std::vector<std::string> unchanged;
  const Edit::Scene& scene = *edit().getCurrentScene();
  for (std::int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
    for (const auto& object : scene.getLayerObjectList(layer).objects) {
      for (const auto& effect : object->effects) {
        Saved& entry = saved.emplace_back(Saved{layer, effect->name, {}});
        const Effect::EffectBase& prototype = *Effect::EffectService::Get()->findEffect(effect->name).prototype;
        for (std::size_t i = 0; i < effect->items.size(); ++i) {
          entry.items.push_back(effect->items[i]->clone());
          if (effect->items[i]->toString() == prototype.items[i]->toString())
            unchanged.push_back(System::toUtf8(effect->name) + "/" + System::toUtf8(effect->items[i]->name));
        }
      }
    }
  }
  const std::wstring path = System::fromNativePath((media.parent_path() / "all.tvp2").string());
  edit().project.path = path;
  edit().project.saveProjectFile(path);
  const std::string file = TestSupport::readFile(media.parent_path() / "all.tvp2");
  EXPECT_NE(file.find("file=" + (media.parent_path() / "all.tvp2").string() + "\r\n"), std::string::npos);
  EXPECT_NE(file.find("=" + media.string() + "\r\n"), std::string::npos);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    edit().project.clear();
    edit().project.loadProjectFile(path);
  }
  EXPECT_EQ(edit().project.path, path);
  const std::shared_ptr<Edit::Scene> loaded = edit().project.getScene(0);
  ASSERT_TRUE(loaded);

  std::set<std::wstring> seen;
  std::size_t next = 0;
  for (std::int32_t layer = 0; layer <= loaded->lastLayer; ++layer) {
    for (const auto& object : loaded->getLayerObjectList(layer).objects) {
      for (const auto& effect : object->effects) {
        ASSERT_LT(next, saved.size());
        const Saved& original = saved[next++];
        SCOPED_TRACE(System::toUtf8(original.effect));
        seen.insert(original.effect);
        ASSERT_EQ(layer, original.layer);
        ASSERT_EQ(std::wstring(effect->name), original.effect);
        ASSERT_EQ(effect->items.size(), original.items.size());
        for (std::size_t i = 0; i < original.items.size(); ++i) {
          SCOPED_TRACE(System::toUtf8(original.items[i]->name));
          EXPECT_EQ(effect->items[i]->toString(), original.items[i]->toString());
          EXPECT_TRUE(effect->items[i]->equals(*original.items[i]));
          if (const std::wstring* file = effect->items[i]->getFilePath(); file != nullptr && !file->empty()) {
            EXPECT_TRUE(System::File::isFile(*file));
          }
        }
      }
    }
  }
  EXPECT_EQ(next, saved.size());
  // Items that hold nothing to change here: a track range of 0 to 0 until
  // a file is read, no installed fonts, and a button.
  EXPECT_EQ(unchanged, (std::vector<std::string>{"動画ファイル/トラック", "音声ファイル/トラック", "テキスト/フォント",
                                                 "音声波形表示/波形のプリセット"}));
  EXPECT_EQ(seen.size(), 80u);
}

// What reading a project counts of the objects it builds follows what they
// hold, whether their items keep one value or one at each section point:
// 50 objects of a figure and ten blurs on 2,000 section points each.
TEST_F(RoundTripTest, WhatReadingCountsOfBuiltObjectsFollowsWhatTheyHold) {
  constexpr std::int32_t kObjects = 50, kFilters = 10, kPoints = 2000;
  const std::wstring path = System::fromNativePath((folder_.path() / "points.tvp2").string());
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
  };
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "every number item moving" : "no item moving");
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = true;
      for (std::int32_t layer = 0; layer < kObjects; ++layer) {
        const auto object = section.getScene().createObject(Effect::FigureLoad::kName, layer, 0, kPoints * 10);
        for (std::int32_t k = 0; k < kFilters; ++k)
          Edit::EffectManager::addEffectByName(*object, Effect::BuiltinName::kBokashiFilter, nullptr);
        for (std::int32_t i = 1; i < kPoints - 1; ++i) object->boundaries.push_back(i * 10);
        for (const auto& effect : object->effects) {
          for (Effect::EffectItem* item : effect->items) {
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
            if (moving && number != nullptr && number->movement != nullptr) number->setMovement(&Effect::findMovement(L"直線移動"));
          }
          Edit::EffectManager::setSectionNum(*effect, kPoints - 1);
        }
      }
    }
    edit().project.saveProjectFile(path);
    edit().resetProject();
    const double before = heap();
    ASSERT_TRUE(edit().loadProject(path, false, true));
    const double held = heap() - before;
    // A memory checker keeps its own heap, which this does not see.
    if (held <= 0) GTEST_SKIP() << "the heap is not measured here";
    double counted = 0;
    const Edit::Scene& scene = *edit().project.getScene(0);
    for (std::int32_t layer = 0; layer < kObjects; ++layer) {
      for (const auto& object : scene.getLayerObjectList(layer).objects) {
        ASSERT_EQ(object->boundaries.size() + 2, static_cast<std::size_t>(kPoints));
        counted += static_cast<double>(Edit::FileForm::objectBytes(*object));
      }
    }
    EXPECT_LT(counted, 2 * held);
    EXPECT_GT(counted, held / 2);
    edit().resetProject();
  }
}

TEST_F(RoundTripTest, OnlyATimeControlOrASceneChangeGivesWayToAnotherControl) {
  struct Case {
    const wchar_t* placed;
    const wchar_t* replacement;
    bool replaced;
  };
  const Case cases[] = {
      {Effect::GroupControl::kName, Effect::TimeControl::kName, false},
      {Effect::CameraControl::kName, Effect::SceneChange::kName, false},
      {Effect::SceneChange::kName, Effect::TimeControl::kName, true},
      {Effect::TimeControl::kName, Effect::GroupControl::kName, true},
  };
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  std::int32_t layer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(System::toUtf8(c.placed));
    const auto object = section.getScene().createObject(c.placed, layer++, 0, 9);
    if (c.replaced) {
      Edit::EffectManager::addEffectByName(*object, c.replacement, nullptr);
      ASSERT_EQ(object->effects.size(), 1u);
      EXPECT_EQ(std::wstring(object->effects.front()->name), c.replacement);
    } else {
      EXPECT_EQ(
          TestSupport::exceptionText([&] { Edit::EffectManager::addEffectByName(*object, c.replacement, nullptr); }),
          "can not change control effect.\n\n[Place]\nEdit::EffectManager::setControlEffect()");
      EXPECT_EQ(std::wstring(object->effects.front()->name), c.placed);
    }
  }
}

}  // namespace
}  // namespace EffectsTest
