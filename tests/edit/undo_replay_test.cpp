// Random sequences of edit commands and layer changes, with undo and redo
// in between: every step keeps the model whole, and undoing everything and
// redoing everything passes through the same states again. Layer records
// are recycled by inserts and deletes, which the per-command tests alone
// do not reach.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <type_traits>

#include "edit/command_fixture.h"
#include "edit/object_undo.h"
#include "system/text.h"

namespace EditTest {
namespace {

class UndoReplayTest : public CommandFixture {
 protected:
  // Placed objects with their point values, and the layers' settings.
  std::string state() {
    std::ostringstream out;
    out << describe();
    const Edit::Scene& s = scene();
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
      const Edit::Layer& layer = *s.layers[i]->layer;
      if (!layer.isPlain()) out << " L" << i << System::toUtf8(layer.name) << layer.lock << layer.hide;
    }
    for (const auto& record : s.layers) {
      for (const auto& object : record->objects) {
        if (object->layer != record->layer->layerIndex) continue;
        out << " [";
        object->forEachNumberItem([&](const Effect::EffectItemNumber& item) {
          for (const std::int32_t value : item.values) out << value << ',';
          out << ';';
        });
        out << ']';
      }
    }
    return out.str();
  }

  // What must hold after every step; empty when it does.
  std::string faults() {
    const Edit::Scene& s = scene();
    std::ostringstream bad;
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
      const auto index = static_cast<std::int32_t>(i);
      if (s.layers[i]->layer->layerIndex != index) bad << "settings index of " << i << "; ";
      const Edit::Object* previous = nullptr;
      for (const auto& object : s.layers[i]->objects) {
        if (object->layer != index) bad << "stale entry on " << i << "; ";
        if (previous != nullptr && previous->end >= object->start) bad << "overlap on " << i << "; ";
        const auto points = object->boundaries.size() + 2;
        object->forEachNumberItem([&](const Effect::EffectItemNumber& item) {
          if (item.isPerPoint() && item.values.size() != points) bad << "point values; ";
        });
        if (object->selected != s.selection.contains(object.get())) bad << "selected mark; ";
        previous = object.get();
      }
    }
    for (const auto& object : s.selection.objects) {
      if (object->layer == -1) bad << "unplaced object selected; ";
    }
    return bad.str();
  }

  // One recorded change of the layers, as the layer header makes them.
  template <typename U>
  void recordLayer(const std::function<std::shared_ptr<Edit::Layer>(Edit::Scene&)>& change, bool absentBefore,
                   const std::function<void(Edit::Scene&)>& after = {}) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.recordUndo();
    Edit::Scene& s = section.getScene();
    auto item = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, U>>(change(s));
    item->storeBefore();
    if constexpr (std::is_same_v<U, Edit::LayerUndoCreateDelete>) {
      if (absentBefore) item->before.index = -1;
    }
    undo().pushUndoItem(std::move(item));
    if (after) after(s);
  }

  void deleteLayer(std::int32_t layer) {
    recordLayer<Edit::LayerUndoCreateDelete>(
        [&](Edit::Scene& s) {
          s.extendLayer(layer);
          for (const auto& object : std::vector(s.getLayerObjectList(layer).objects)) {
            undo().pushObjectUndoDelete(object);
            s.unplaceObject(*object);
          }
          return s.getLayerObjectList(layer).layer;
        },
        false, [&](Edit::Scene& s) { s.clearLayer(layer); });
  }

  void runCommand(std::mt19937& random) {
    const auto pick = [&](std::int32_t n) { return static_cast<std::int32_t>(random() % n); };
    const std::int32_t frame = pick(220);
    ui.frameAnswer = 1 + pick(60);
    switch (pick(18)) {
      case 0: return Edit::EditCommand::deleteObject();
      case 1: return Edit::EditCommand::splitObject(frame);
      case 2: return Edit::EditCommand::cutObject(false);
      case 3: return Edit::EditCommand::cutObject(true);
      case 4: return Edit::EditCommand::trimObject();
      case 5:
        Edit::EditCommand::copyObject();
        return Edit::EditCommand::pasteObject(pick(4), frame);
      case 6: return Edit::EditCommand::duplicateObject();
      case 7: return Edit::EditCommand::createSection(frame);
      case 8: return Edit::EditCommand::deleteSection(frame);
      case 9: return Edit::EditCommand::changeObjectLength();
      case 10: return Edit::EditCommand::setGroup();
      case 11: return Edit::EditCommand::clearGroup();
      case 12: return Edit::EditCommand::insertNullFrame(frame);
      case 13: return Edit::EditCommand::removeObjectLeftGap();
      case 14: {
        const std::int32_t layer = pick(5);
        return recordLayer<Edit::LayerUndoCreateDelete>(
            [&](Edit::Scene& s) { return s.insertLayer(layer, nullptr); }, true);
      }
      case 15: return deleteLayer(pick(4));
      case 16: {
        const std::int32_t from = pick(4), to = pick(4);
        return recordLayer<Edit::LayerUndoMove>(
            [&](Edit::Scene& s) {
              s.extendLayer(std::max(from, to));
              return s.getLayerObjectList(from).layer;
            },
            false, [&](Edit::Scene& s) { s.moveLayer(from, to); });
      }
      default: {
        const std::int32_t layer = pick(6);
        return recordLayer<Edit::LayerUndoUpdate>(
            [&](Edit::Scene& s) {
              s.extendLayer(layer);
              return s.getLayerObjectList(layer).layer;
            },
            false, [&](Edit::Scene& s) { s.getLayerObjectList(layer).layer->hide ^= true; });
      }
    }
  }

  // Random objects, layer settings, targets and frame range.
  void setUpScene(std::mt19937& random) {
    const auto pick = [&](std::int32_t n) { return static_cast<std::int32_t>(random() % n); };
    for (std::int32_t i = 0; i < 6; ++i) {
      const std::int32_t layer = pick(3), start = pick(10) * 20;
      if (at(layer, start) || at(layer, start + 15)) continue;
      const auto object = figure(layer, start, start + 15);
      if (pick(2) != 0) setMovement(*object, L"直線移動");
      effectAt<Figure>(*object, 0).x.values.back() = pick(1000);
    }
    scene().extendLayer(5);
    for (std::int32_t i = 0; i < 6; ++i) {
      Edit::Layer& settings = *scene().getLayerObjectList(i).layer;
      if (pick(3) == 0) settings.name = L"n" + std::to_wstring(i);
      if (pick(4) == 0) settings.hide = true;
    }
  }
  void pickTargets(std::mt19937& random) {
    const auto pick = [&](std::int32_t n) { return static_cast<std::int32_t>(random() % n); };
    Edit::Scene& s = scene();
    std::vector<std::shared_ptr<Edit::Object>> placed;
    for (const auto& record : s.layers) {
      for (const auto& object : record->objects) {
        if (object->layer != -1) placed.push_back(object);
      }
    }
    if (pick(3) == 0) {
      s.selection.clear();
      for (const auto& object : placed) {
        if (pick(2) != 0) s.selection.add(object, s);
      }
    }
    if (!placed.empty()) s.focusObject = placed[static_cast<std::size_t>(pick(static_cast<std::int32_t>(placed.size())))];
    const bool range = pick(4) == 0;
    s.selectStartFrame = range ? pick(200) : -1;
    s.selectEndFrame = range ? s.selectStartFrame + pick(40) : -1;
  }
};

TEST_F(UndoReplayTest, EveryStateComesBackByUndoAndRedo) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto chance = [&](std::uint32_t n) { return random() % n == 0; };
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.getScene().selection.clear();
      section.getScene().clearAll();
    }
    undo().history->groups.clear();
    undo().history->undoneCount = 0;
    setUpScene(random);
    std::vector<std::string> done{state()};  // the states undo goes back through
    std::vector<std::string> undone;         // and those redo goes forward through
    std::vector<std::string> steps;
    for (int step = 0; step < 25; ++step) {
      const bool back = done.size() > 1 && chance(5);
      if (back || (!undone.empty() && chance(5))) {
        // Undo moves the newest done state over to the undone ones, redo
        // the other way.
        back ? undo().undo() : undo().redo();
        steps.push_back(back ? "undo" : "redo");
        std::vector<std::string>& from = back ? done : undone;
        (back ? undone : done).push_back(from.back());
        from.pop_back();
        ASSERT_EQ(state(), done.back()) << ::testing::PrintToString(steps);
        continue;
      }
      pickTargets(random);
      const auto groups = undo().history->groups.size();
      const auto undoneGroups = undo().history->undoneCount;
      try {
        runCommand(random);
      } catch (const std::exception&) {
        // Refusals are fine; what they leave is checked like the rest.
      }
      steps.push_back(state());
      ASSERT_EQ(faults(), "") << ::testing::PrintToString(steps);
      if (undo().history->groups.size() == groups && undo().history->undoneCount == undoneGroups) {
        ASSERT_EQ(state(), done.back()) << "changed without an undo step: " << ::testing::PrintToString(steps);
        continue;
      }
      done.push_back(state());
      undone.clear();
    }
    while (done.size() > 1) {
      undo().undo();
      undone.push_back(done.back());
      done.pop_back();
      ASSERT_EQ(state(), done.back()) << ::testing::PrintToString(steps);
    }
    while (!undone.empty()) {
      undo().redo();
      ASSERT_EQ(state(), undone.back()) << ::testing::PrintToString(steps);
      undone.pop_back();
    }
  }
}

}  // namespace
}  // namespace EditTest
