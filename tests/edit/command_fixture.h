#pragma once
// The edit service with a stand-in user interface that answers dialogs as
// the test tells it and writes down what the commands showed, plus a text
// form of a scene's placed objects for before/after and undo comparisons.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "edit/edit_command.h"
#include "edit/file_fixture.h"
#include "edit/neighbours.h"
#include "system/installer.h"

namespace EditTest {

struct TestUi : Edit::CommandUi {
  std::optional<std::wstring> inputString(const std::wstring& title, const std::wstring& text) override;
  bool editSceneSetting(const std::wstring& title, Edit::SceneSetting& values, bool withName) override;
  std::optional<std::int32_t> inputFrameLength(const std::wstring& title, std::int32_t frames,
                                               const Edit::Scene& scene) override;
  std::optional<double> inputNumber(const std::wstring& title, const std::wstring& label, double value, double minimum,
                                    double maximum) override;
  bool showConfirm(const std::wstring& text) override;
  bool isControlKeyDown() override { return controlDown; }
  bool isMouseCaptured() override { return mouseCaptured; }
  void showToolTipAtCursor(const std::wstring& text) override { toolTip = text; }
  std::optional<Edit::TimelinePointer> getTimelinePointer() override { return pointer; }
  void repaintObjectArea() override { calls.push_back(L"repaint"); }
  bool isTimeWindowFollowingMovement() override { return timeFollows; }
  void setTimeWindowTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item) override;
  void setDisplayAid(Edit::DisplayAid aid, bool enable) override { displayAids[aid] = enable; }

  // Answers: none cancels.
  std::optional<std::wstring> stringAnswer;
  // Replaces the values the scene dialog offers; none cancels.
  std::optional<Edit::SceneSetting> sceneAnswer;
  std::optional<std::int32_t> frameAnswer;
  std::optional<double> numberAnswer;
  std::vector<bool> confirmAnswers;  // taken in turn; Cancel when none is left
  bool controlDown = false;
  bool mouseCaptured = false;
  bool timeFollows = false;
  std::optional<Edit::TimelinePointer> pointer;

  // What the dialogs were opened with, in call order ("title|value").
  std::vector<std::wstring> calls;
  Edit::SceneSetting offeredScene;
  std::wstring toolTip;
  std::shared_ptr<Edit::Object> timeObject;
  Effect::EffectItemNumber* timeItem = nullptr;
  std::map<Edit::DisplayAid, bool> displayAids;
};

// A control whose window arms release watches.
struct TestControl : Edit::SelectControl {
  std::int32_t getReleaseWatch() const override { return watch; }
  void armReleaseWatch(std::int32_t code) override { watch = code; }
  std::int32_t watch = 0;
};

// A menu that writes its items down.
struct TestMenu : Edit::CommandMenu {
  struct Item {
    std::wstring text;
    std::function<void()> command;
    bool enabled;
  };
  void insertItem(const std::wstring& text, std::function<void()> command, bool enabled) override {
    items.push_back({text, std::move(command), enabled});
  }
  void insertSeparator() override { items.push_back({L"-", {}, false}); }
  std::vector<std::wstring> texts() const;
  const Item& find(const std::wstring& text) const;
  std::vector<Item> items;
};

class CommandFixture : public EditFixture {
 protected:
  CommandFixture();
  ~CommandFixture() override;

  // Placed objects by layer and start: "layer:start-end", with "/b,b" for
  // section boundaries and "g<n>" for groups numbered by first appearance.
  std::string describe();
  // The command's result, its undo and its redo.
  void expectUndoRedo(const std::string& before, const std::string& after);
  std::size_t undoGroups() { return undo().history->groups.size(); }

  void select(std::initializer_list<std::shared_ptr<Edit::Object>> objects);
  void focus(const std::shared_ptr<Edit::Object>& object) { scene().focusObject = object; }
  void group(std::initializer_list<std::shared_ptr<Edit::Object>> objects);
  std::shared_ptr<Edit::Object> at(std::int32_t layer, std::int32_t frame);
  std::shared_ptr<Edit::Object> figure(std::int32_t layer, std::int32_t start, std::int32_t end) {
    return place(Figure::kName, layer, start, end);
  }
  // INFO lines of a tag, back from UTF-8.
  std::vector<std::wstring> infoLines(const std::string& tag) const;

  TestUi ui;
  std::optional<TestSupport::LogCapture> log;

 private:
  System::Installer installed_;
};

}  // namespace EditTest
