#include "edit/command_fixture.h"

#include <unordered_map>

#include "system/neighbours.h"
#include "system/text.h"

namespace EditTest {

namespace {

void captureError(const std::wstring& text) { FileFixture::errors().push_back(text); }

}  // namespace

std::optional<std::wstring> TestUi::inputString(const std::wstring& title, const std::wstring& text) {
  calls.push_back(title + L"|" + text);
  return stringAnswer;
}

bool TestUi::editSceneSetting(const std::wstring& title, Edit::SceneSetting& values, bool) {
  calls.push_back(title + L"|" + values.name);
  offeredScene = values;
  if (!sceneAnswer) return false;
  values = *sceneAnswer;
  return true;
}

std::optional<std::int32_t> TestUi::inputFrameLength(const std::wstring& title, std::int32_t frames,
                                                     const Edit::Scene&) {
  calls.push_back(title + L"|" + std::to_wstring(frames));
  return frameAnswer;
}

std::optional<double> TestUi::inputNumber(const std::wstring& title, const std::wstring& label, double value, double,
                                          double) {
  calls.push_back(title + L"|" + label + L"|" + std::to_wstring(static_cast<int>(value)));
  return numberAnswer;
}

bool TestUi::showConfirm(const std::wstring& text) {
  calls.push_back(L"confirm|" + text);
  if (confirmAnswers.empty()) return false;
  const bool answer = confirmAnswers.front();
  confirmAnswers.erase(confirmAnswers.begin());
  return answer;
}

void TestUi::setTimeWindowTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item) {
  timeObject = object;
  timeItem = &item;
}

std::vector<std::wstring> TestMenu::texts() const {
  std::vector<std::wstring> list;
  for (const Item& item : items)
    list.push_back(item.enabled || item.text == L"-" ? item.text : L"(" + item.text + L")");
  return list;
}

const TestMenu::Item& TestMenu::find(const std::wstring& text) const {
  for (const Item& item : items) {
    if (item.text == text) return item;
  }
  throw std::runtime_error("no such menu item");
}

CommandFixture::CommandFixture() {
  installed_.install(Edit::neighbours().ui, &ui);
  FileFixture::errors().clear();
  installed_.install(System::neighbours().showError, &captureError);
  log.emplace();
}

CommandFixture::~CommandFixture() {
  log.reset();
  installed_.remove();
  MovieFile::videoTracks = 0;
  MovieFile::audioTracks = 0;
}

std::string CommandFixture::describe() {
  std::string text;
  std::unordered_map<const Edit::Group*, int> groups;
  const Edit::Scene& s = scene();
  for (const auto& record : s.layers) {
    for (const auto& object : record->objects) {
      if (object->layer != record->layer->layerIndex) continue;
      if (!text.empty()) text += ' ';
      text += std::to_string(object->layer) + ':' + std::to_string(object->start) + '-' + std::to_string(object->end);
      for (std::size_t i = 0; i < object->boundaries.size(); ++i) {
        text += (i == 0 ? '/' : ',') + std::to_string(object->boundaries[i]);
      }
      if (object->group) {
        const auto [entry, added] = groups.try_emplace(object->group.get(), static_cast<int>(groups.size()) + 1);
        text.append("g").append(std::to_string(entry->second));
      }
    }
  }
  return text;
}

void CommandFixture::expectUndoRedo(const std::string& before, const std::string& after) {
  EXPECT_EQ(describe(), after);
  undo().undo();
  EXPECT_EQ(describe(), before) << "after undo";
  undo().redo();
  EXPECT_EQ(describe(), after) << "after redo";
}

void CommandFixture::select(std::initializer_list<std::shared_ptr<Edit::Object>> objects) {
  for (const auto& object : objects) scene().selection.add(object, scene());
}

void CommandFixture::group(std::initializer_list<std::shared_ptr<Edit::Object>> objects) {
  const auto shared = std::make_shared<Edit::Group>();
  for (const auto& object : objects) object->joinGroup(shared);
}

std::shared_ptr<Edit::Object> CommandFixture::at(std::int32_t layer, std::int32_t frame) {
  return scene().getLayerObjectList(layer).findObjectAtFrame(frame);
}

std::vector<std::wstring> CommandFixture::infoLines(const std::string& tag) const {
  std::vector<std::wstring> lines;
  for (const auto& entry : log->ofType("INFO")) {
    if (entry.tag == tag) lines.push_back(System::toWide(entry.message));
  }
  return lines;
}

}  // namespace EditTest
