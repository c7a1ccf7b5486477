// The edit service: update and read sections, what closing a section
// refreshes and notifies, focus, layer names and the "Edit" settings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "edit/fixture.h"
#include "edit/neighbours.h"
#include "effect/movement.h"
#include "platform/os/clipboard.h"
#include "platform/ui/application.h"
#include "support/ui_support.h"

namespace EditTest {
namespace {

using namespace std::chrono_literals;

// Stand-ins for the player and the settings windows that write what they
// are asked into one journal, in call order.
struct Journal {
  std::vector<std::string> entries;
  void add(std::string entry) { entries.push_back(std::move(entry)); }
};

struct Player : Edit::PlayerServices {
  explicit Player(Journal& journal) : journal(journal) {}
  void stop(bool keepCursor) override { journal.add(keepCursor ? "stop keep" : "stop"); }
  Journal& journal;
};

struct Setting : Edit::SettingWindow {
  explicit Setting(Journal& journal) : journal(journal) {}
  bool hasObject() override { return true; }
  void resetSectionIndex() override { journal.add("section reset"); }
  void rebuildPanels() override { journal.add("rebuild"); }
  void refreshRows() override { journal.add("rows"); }
  std::shared_ptr<Edit::Object> getObject() override { return nullptr; }
  std::int32_t getSectionIndex() override { return 0; }
  void updateSectionIndex(std::int32_t) override {}
  void notifySectionIndex(std::int32_t) override {}
  Journal& journal;
};

struct Time : Edit::TimeSettingWindow {
  explicit Time(Journal& journal) : journal(journal) {}
  std::shared_ptr<Edit::Object> getObject() override { return object; }
  Effect::EffectBase* getEffect() override { return effect; }
  Effect::EffectItemNumber* getItem() override { return item; }
  bool clearTarget() override {
    journal.add("time clear");
    const bool had = object != nullptr;
    object.reset();
    return had;
  }
  void loadControlAnchors(const std::vector<double>& curve) override {
    journal.add("time anchors " + std::to_string(curve.size()));
  }
  void relayout() override { journal.add("time layout"); }
  void updateHeader() override { journal.add("time header"); }
  Journal& journal;
  std::shared_ptr<Edit::Object> object;
  Effect::EffectBase* effect = nullptr;
  Effect::EffectItemNumber* item = nullptr;
};

struct Color : Edit::ColorWindow {
  explicit Color(Journal& journal) : journal(journal) {}
  void updateValue() override { journal.add("color"); }
  Journal& journal;
};

struct Text : Edit::TextSettingWindow {
  explicit Text(Journal& journal) : journal(journal) {}
  std::shared_ptr<Edit::Object> getObject() override { return object; }
  Effect::EffectBase* getEffect() override { return effect; }
  Effect::EffectItemText* getItem() override { return item; }
  void clearTarget() override {
    journal.add("text clear");
    item = nullptr;
  }
  const std::wstring& getText() override { return text; }
  void setText(const std::wstring& value) override {
    journal.add("text set");
    text = value;
  }
  void relayout() override { journal.add("text layout"); }
  Journal& journal;
  std::shared_ptr<Edit::Object> object;
  Effect::EffectBase* effect = nullptr;
  Effect::EffectItemText* item = nullptr;
  std::wstring text;
};

class EditServiceTest : public EditFixture {
 protected:
  EditServiceTest() : player(journal), setting(journal), time(journal), color(journal), text(journal) {
    Edit::Neighbours& n = Edit::neighbours();
    installed_.install(n.player, &player);
    installed_.install(n.setting, &setting);
    installed_.install(n.time, &time);
    installed_.install(n.color, &color);
    installed_.install(n.text, &text);
    events().onUpdateObject.add([this](Event::ObjectRef object) { journal.add(object ? "object" : "object none"); });
    events().onUpdateLayer.add([this] { journal.add("layer"); });
    events().onChangeScene.add([this](int id) { journal.add("scene " + std::to_string(id)); });
    events().onChangeFocusObject.add([this](Event::ObjectRef object) { journal.add(object ? "focus" : "focus none"); });
    events().onChangeFrame.add([this](int frame) { journal.add("frame " + std::to_string(frame)); });
    events().onChangeSelectObject.add([this] { journal.add("select"); });
  }
  ~EditServiceTest() override { installed_.remove(); }

  std::vector<std::string> take() { return std::exchange(journal.entries, {}); }
  // A frame on another thread that reads the data until told to let go.
  std::thread holdData(std::atomic<bool>& letGo) {
    std::atomic<bool> holding{false};
    std::thread frame([this, &letGo, &holding] {
      Edit::ReadSection read = edit().beginRead();
      holding = true;
      TestSupport::eventually([&] { return letGo.load(); }, 60s);
    });
    TestSupport::eventually([&] { return holding.load(); }, 60s);
    return frame;
  }
  static void pump() {
    Platform::Ui::postQuitMessage(0);
    TestSupport::runLoopFor(1s);
  }

  Journal journal;
  Player player;
  Setting setting;
  Time time;
  Color color;
  Text text;
  System::Installer installed_;
};

TEST_F(EditServiceTest, SectionWithoutFlagsOnlyStopsPlayback) {
  { Edit::UpdateSection section = edit().beginUpdate(); }
  EXPECT_EQ(take(), std::vector<std::string>{"stop"});
}

TEST_F(EditServiceTest, ClosingRefreshesTheWindowsThenCallsTheListenersInOrder) {
  const auto object = place(Figure::kName, 0, 0, 10);
  take();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.getScene().currentFrame = 5;
    section.frameListeners = true;
    section.focusListeners = true;
    section.sceneListeners = true;
    section.sceneId = 0;
    section.layerListeners = true;
    section.objectListeners = true;
    section.target = object;
    section.textWindow = true;
    section.colorWindow = true;
    section.timeWindow = true;
    section.rowsRefresh = true;
    section.settingsRebuild = true;
    section.sectionReset = true;
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "section reset", "rebuild", "color", "object", "layer",
                                              "scene 0", "focus none", "frame 5"}));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.rowsRefresh = true;
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "rows"}));
}

TEST_F(EditServiceTest, DeletingTheFocusObjectTellsTheFocusListeners) {
  const auto object = place(Figure::kName, 0, 0, 10);
  edit().setFocusObject(object);
  edit().setFocusObject(object);
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "focus"}));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().unplaceObject(*object);
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "focus none"}));
  EXPECT_EQ(scene().focusObject, nullptr);
  EXPECT_TRUE(scene().getLayerObjectList(0).objects.empty());
}

TEST_F(EditServiceTest, ObjectsTakenOffTheirLayersLeaveTheSelection) {
  // An undo that takes a selected piece away must not leave it selected:
  // a later drag of the selection would put it back on a layer.
  const auto kept = place(Figure::kName, 0, 0, 10);
  const auto removed = place(Figure::kName, 1, 0, 10);
  edit().addSelectObject(kept, false);
  edit().addSelectObject(removed, false);
  take();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().unplaceObject(*removed);
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "select"}));
  EXPECT_EQ(scene().selection.objects, std::vector<std::shared_ptr<Edit::Object>>{kept});
  EXPECT_FALSE(removed->selected);
  EXPECT_TRUE(kept->selected);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
  }
  EXPECT_EQ(take(), std::vector<std::string>{"stop"}) << "nothing left: nobody is told";
}

TEST_F(EditServiceTest, TimeWindowFollowsItsTarget) {
  const auto object = place(Figure::kName, 0, 0, 10);
  const auto other = place(Figure::kName, 1, 0, 10);
  Effect::EffectItemNumber& x = effectAt<Figure>(*object, 0).x;
  x.setMovement(Effect::defaultLinearSpeed);
  x.curve = {0.25, 0.25, 0.25, 0.25};
  time.object = object;
  time.effect = object->effects[0].get();
  time.item = &x;
  take();
  const auto close = [&](const std::shared_ptr<Edit::Object>& target) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.timeWindow = true;
    section.target = target;
  };
  close(other);
  EXPECT_EQ(take(), std::vector<std::string>{"stop"}) << "another object's section leaves it alone";
  close(object);
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "time anchors 4", "time layout", "time header"}));
  x.setMovement(Effect::defaultNoMove);
  close(nullptr);
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "time clear", "time header"}));
  close(nullptr);
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "time clear"})) << "no target: no header";
}

TEST_F(EditServiceTest, TextWindowFollowsItsItem) {
  const auto object = place(Figure::kName, 0, 0, 10);
  Figure& figure = effectAt<Figure>(*object, 0);
  figure.text.value = L"new";
  text.object = object;
  text.effect = &figure;
  text.item = &figure.text;
  text.text = L"old";
  take();
  const auto close = [&] {
    Edit::UpdateSection section = edit().beginUpdate();
    section.textWindow = true;
  };
  close();
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "text set", "text layout"}));
  EXPECT_EQ(text.text, L"new");
  close();
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "text layout"}));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().unplaceObject(*object);
  }
  close();
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "stop", "text clear"}));
}

TEST_F(EditServiceTest, ListenersRunWithoutTheLock) {
  // A listener may open the next section at once.
  bool reopened = false;
  events().onUpdateLayer.add([&] {
    if (reopened) return;
    reopened = true;
    Edit::UpdateSection inner = edit().beginUpdate();
  });
  TestSupport::Deadline deadline(60s, "a listener waits for the edit lock");
  Edit::UpdateSection section = edit().beginUpdate();
  section.layerListeners = true;
  { Edit::UpdateSection closing = std::move(section); }
  EXPECT_TRUE(reopened);
}

TEST_F(EditServiceTest, ReadSectionsShareTheLockAndWaitForUpdates) {
  TestSupport::Deadline deadline(60s, "edit lock");
  std::atomic<bool> read{false};
  std::thread reader;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    reader = std::thread([&] {
      Edit::ReadSection first = edit().beginRead();
      Edit::ReadSection second = edit().beginRead();
      read = &first.getScene() == &second.getScene();
    });
    EXPECT_FALSE(TestSupport::eventually([&] { return read.load(); }, 50ms))
        << "a reader waits while the section is open";
  }
  reader.join();
  EXPECT_TRUE(read.load());
}

// Steps of a gesture that must not wait while a frame holds the data: none
// runs until the data is free, later values of one control take the place
// of those not written, steps of other controls keep their order, other
// threads' new readers wait for them while the user-interface thread still
// reads, and a section opened meanwhile runs them first.
TEST_F(EditServiceTest, QueuedStepsRunOnceTheDataIsFreeTheLatestOfEachControl) {
  Platform::Ui::Application app;
  TestSupport::Deadline deadline(60s, "queued steps");
  std::vector<std::string> ran;
  const auto step = [&](const char* name) { return [&ran, name](Edit::UpdateSection&) { ran.push_back(name); }; };
  const int a = 0, b = 0;

  std::atomic<bool> letGo{false};
  std::thread frame = holdData(letGo);
  for (const char* name : {"a1", "a2"}) edit().queueUpdate({&a, 0}, step(name));
  edit().queueUpdate({&b, 0}, step("b1"));
  edit().queueUpdate({&a, 0}, step("a3"));
  EXPECT_TRUE(ran.empty()) << "a step ran while a frame held the data";
  { Edit::ReadSection own = edit().beginRead(); }
  std::atomic<bool> otherRead{false};
  std::thread other([&] {
    Edit::ReadSection read = edit().beginRead();
    otherRead = true;
  });
  EXPECT_FALSE(TestSupport::eventually([&] { return otherRead.load(); }, 50ms)) << "a new reader came before the steps";
  letGo = true;
  frame.join();
  EXPECT_TRUE(TestSupport::eventually([&] { return pump(), ran.size() >= 3; }, 60s));
  EXPECT_EQ(ran, (std::vector<std::string>{"a2", "b1", "a3"}));
  other.join();
  EXPECT_TRUE(otherRead.load());

  ran.clear();
  std::atomic<bool> letGoAgain{false};
  frame = holdData(letGoAgain);
  edit().queueUpdate({&a, 0}, step("a4"));
  std::thread later([&] {
    std::this_thread::sleep_for(50ms);
    letGoAgain = true;
  });
  {
    Edit::UpdateSection section = edit().beginUpdate();
    ran.push_back("section");
  }
  later.join();
  frame.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"a4", "section"}));
}

// The end of a gesture while a frame holds the data returns at once: the
// gesture's group takes nothing more (a key that follows is not refused
// for it), and its last step and then its undo step come once the data is
// free, or first thing when an undo or a new group needs them; a gesture
// that begins by clearing the pending items (the timeline's) takes
// nothing of it.
TEST_F(EditServiceTest, AGesturesEndDoesNotWaitForTheFrameAndWhatNeedsItWholeGetsItFirst) {
  Platform::Ui::Application app;
  TestSupport::Deadline deadline(60s, "a gesture's end");
  Undo::UndoService& undo = *Undo::UndoService::Get();
  const auto object = place(Figure::kName, 0, 0, 10);
  auto& figure = dynamic_cast<Figure&>(*object->effects.front());
  const std::size_t groupsBefore = undo.history->groups.size();
  enum class Then { FrameLetsGo, NextGroup, ClearedNextGroup, Undo };
  for (const Then then : {Then::FrameLetsGo, Then::NextGroup, Then::ClearedNextGroup, Then::Undo}) {
    SCOPED_TRACE(static_cast<int>(then));
    undo.modified = false;
    const std::int32_t start = figure.x.values[0];
    const std::size_t groups = undo.history->groups.size() - undo.history->undoneCount;
    undo.beginUndo();
    undo.pushEffectUndoUpdate(object->effects.front());
    std::atomic<bool> letGo{false};
    std::thread frame = holdData(letGo);
    for (const double value : {1.0, 2.0}) edit().queueUpdate({&figure.x, 0}, [&figure, value](Edit::UpdateSection&) {
      figure.x.setValue(value + static_cast<double>(figure.x.values[0]) / figure.x.denominator, 0);
    });
    edit().endGesture();
    EXPECT_EQ(figure.x.values[0], start) << "the end waited for the frame";
    EXPECT_FALSE(undo.recording);
    EXPECT_EQ(undo.history->groups.size() - undo.history->undoneCount, groups);
    if (then == Then::FrameLetsGo) {
      letGo = true;
      frame.join();
      EXPECT_TRUE(TestSupport::eventually([&] { return pump(), undo.modified; }, 60s));
    } else {
      std::thread later([&letGo] {
        std::this_thread::sleep_for(50ms);
        letGo = true;
      });
      if (then == Then::Undo) {
        undo.undo();
      } else {
        if (then == Then::ClearedNextGroup) undo.clearPendingItems();
        undo.beginUndo();
        undo.recording = false;
      }
      later.join();
      frame.join();
    }
    // One group that holds the last step alone.
    const std::int32_t last = start + 2 * static_cast<std::int32_t>(figure.x.denominator);
    EXPECT_EQ(figure.x.values[0], then == Then::Undo ? start : last);
    EXPECT_EQ(undo.history->groups.size() - undo.history->undoneCount, groups + (then == Then::Undo ? 0 : 1));
    EXPECT_TRUE(undo.modified);
  }
  EXPECT_EQ(undo.history->groups.size(), groupsBefore + 4);
}

// A step of a gesture whose section records (an effect fitting its
// object's length to the value dragged) records into the gesture's group,
// also when it waited for the data past the gesture's end: the drag and
// every length it gave are one step.
TEST_F(EditServiceTest, AGesturesStepThatRecordsIsPartOfItsStep) {
  Platform::Ui::Application app;
  TestSupport::Deadline deadline(60s, "recording steps");
  Undo::UndoService& undo = *Undo::UndoService::Get();
  const auto object = place(Figure::kName, 0, 0, 99);
  auto& figure = dynamic_cast<Figure&>(*object->effects.front());
  const auto steps = [&] { return undo.history->groups.size() - undo.history->undoneCount; };
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "ended while a frame held the data" : "the data free");
    const std::int32_t last = held ? 20 : 30;
    const std::size_t before = steps();
    const std::int32_t x = figure.x.values[0], length = object->end - object->start + 1;
    undo.beginUndo();
    undo.pushEffectUndoUpdate(object->effects.front());
    std::atomic<bool> letGo{false};
    std::thread frame;
    if (held) frame = holdData(letGo);
    for (const std::int32_t fitted : {60, 40, last}) {
      edit().queueUpdate({&figure.x, 0}, [&, fitted](Edit::UpdateSection& section) {
        figure.x.values[0] += 10;
        section.recordUndo();
        undo.pushObjectUndoUpdate(object);
        section.getScene().setObjectLength(*object, fitted, false);
      });
    }
    edit().endGesture();
    EXPECT_FALSE(undo.recording);
    if (held) {
      letGo = true;
      frame.join();
      EXPECT_TRUE(TestSupport::eventually([&] { return pump(), steps() != before; }, 60s));
    }
    EXPECT_EQ(object->end - object->start + 1, last);
    const std::int32_t dragged = figure.x.values[0];
    EXPECT_NE(dragged, x);
    EXPECT_EQ(steps(), before + 1);
    undo.undo();
    EXPECT_EQ(figure.x.values[0], x);
    EXPECT_EQ(object->end - object->start + 1, length);
    undo.redo();
    EXPECT_EQ(figure.x.values[0], dragged);
    EXPECT_EQ(object->end - object->start + 1, last);
  }
}

TEST_F(EditServiceTest, NestedSectionsFailInsteadOfWaitingForThemselves) {
  TestSupport::Deadline deadline(60s, "a nested section");
  Edit::UpdateSection section = edit().beginUpdate();
  for (const auto& open : std::vector<std::function<void()>>{[&] { edit().beginUpdate(); },
                                                             [&] { edit().beginRead(); }}) {
    const std::string text = TestSupport::exceptionText(open);
    EXPECT_EQ(text.substr(0, text.find('\n')), "edit lock already held.");
  }
}

TEST_F(EditServiceTest, ExceptionInsideASectionStillClosesIt) {
  EXPECT_THROW(
      {
        Edit::UpdateSection section = edit().beginUpdate();
        section.layersChanged = true;
        section.objectListeners = true;
        section.getScene().createObject(Figure::kName, 0, 0, 10);
        throw std::runtime_error("edit failed");
      },
      std::runtime_error);
  EXPECT_EQ(scene().lastFrame, 10);
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "object none"}));
  TestSupport::Deadline deadline(60s, "edit lock after an exception");
  Edit::ReadSection read = edit().beginRead();
}

TEST_F(EditServiceTest, FailingListenerDoesNotStopTheOthers) {
  events().onUpdateObject.add([](Event::ObjectRef) { throw std::runtime_error("listener failed"); });
  TestSupport::LogCapture log;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.objectListeners = true;
    section.frameListeners = true;
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "object none", "frame 0"}));
  ASSERT_EQ(log.ofType("ERROR").size(), 1u);
  EXPECT_EQ(log.ofType("ERROR")[0].message, "listener failed");
}

TEST_F(EditServiceTest, ScenesAsEffectsSeeThem) {
  place(Figure::kName, 0, 10, 99);
  Edit::Project& project = edit().project;
  project.getOrCreateScene(2)->name = L"Main";
  project.getOrCreateScene(5)->name = L"Main";
  project.getScene(2)->displayOrder = 9;
  Effect::SceneServices& scenes = *Effect::neighbours().scenes;
  EXPECT_EQ(scenes.getSceneName(0), L"Root");
  EXPECT_EQ(scenes.getSceneName(3), L"");
  EXPECT_EQ(scenes.findSceneByName(L"Main"), 5);
  EXPECT_EQ(scenes.findSceneByName(L"None"), -1);
  Effect::SceneServices::SceneLength length;
  ASSERT_TRUE(scenes.getSceneLength(0, length));
  EXPECT_EQ(length.lastFrame, 99);
  EXPECT_FALSE(scenes.getSceneLength(3, length));
}

TEST_F(EditServiceTest, PresetColorReloadRunsInASection) {
  bool ran = false;
  Effect::neighbours().edit->updatePresetColors([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(take(), (std::vector<std::string>{"stop", "time clear", "object none"}));
}

TEST_F(EditServiceTest, EditSettingsComeFromAndGoBackToTheMainIni) {
  restart("[Edit]\nAutoBackupInterval=7\nCustomMoveFrameA=3f\n");
  EXPECT_EQ(edit().autoBackupInterval, 7);
  EXPECT_EQ(edit().customMoveFrameA, L"3f");
  EXPECT_EQ(edit().historyFileMax, 10);
  edit().historyFileMax = 20;
  stopServices();
  std::ifstream in(appData() / "tavren2.ini", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(saved.find("HistoryFileMax=20\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("CustomMoveFrameA=3f\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ProjectWidth="), std::string::npos) << "the settings' own keys share the section";
}

// One pixel of the format it is read in.
struct FramePixel : System::Clipboard::Image {
  explicit FramePixel(std::int32_t format) : format(format) {}
  std::int32_t getWidth() const override { return 1; }
  std::int32_t getHeight() const override { return 1; }
  std::int32_t getFormat() const override { return format; }
  void copyToBitmap(std::uint8_t* pixels, int bitsPerPixel, std::size_t) const override {
    for (int i = 0; i < bitsPerPixel / 8; ++i) pixels[i] = static_cast<std::uint8_t>(10 + i);
  }
  std::int32_t format;
};

TEST_F(EditServiceTest, ACopiedFrameReachesTheClipboardInTheCallbacksFormat) {
  Platform::Ui::Application app;
  for (const auto& [format, bitsPerPixel] : {std::pair{87, 32}, std::pair{88, 24}}) {
    SCOPED_TRACE(format);
    std::vector<std::int32_t> asked;
    bool sent = false;
    // The callback runs on the render worker.
    std::thread worker([&, format = format] {
      sent = Edit::RenderClipboardCallback(format)([&](std::int32_t wanted) {
        asked.push_back(wanted);
        return std::make_shared<FramePixel>(wanted);
      });
      Platform::Ui::postQuitMessage(0);
    });
    EXPECT_EQ(TestSupport::runLoopFor(60s), 0);
    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(asked, std::vector<std::int32_t>{format});
    Platform::Clipboard::Data bitmap;
    ASSERT_TRUE(Platform::Clipboard::open());
    Platform::Clipboard::getData(Platform::Clipboard::CF_DIB, bitmap);
    Platform::Clipboard::close();
    ASSERT_GE(bitmap.size(), 16u);
    EXPECT_EQ(bitmap[14] | bitmap[15] << 8, bitsPerPixel);
  }
}

TEST_F(EditServiceTest, ServiceStartsOnAnEmptyRootScene) {
  EXPECT_EQ(edit().project.currentSceneId, 0);
  EXPECT_EQ(edit().project.scenes.size(), 1u);
  EXPECT_EQ(undo().history, &scene().undoHistory);
  edit().selectScene(4);
  EXPECT_EQ(scene().id, 4);
  EXPECT_EQ(undo().history, &scene().undoHistory);
}

}  // namespace
}  // namespace EditTest
