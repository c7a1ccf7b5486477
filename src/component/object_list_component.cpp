#include "component/object_list_component.h"

#include <string>

#include "edit/edit_command.h"
#include "effect/builtin_names.h"
#include "effect/effect_base.h"
#include "platform/ui/input.h"
#include "system/log.h"
#include "system/setting_values.h"
#include "window/menu.h"
#include "window/tooltip.h"

namespace Component {
namespace {

using Bitmaps = Window::WindowBitmapSet;
namespace Names = Effect::BuiltinName;
const Window::WindowClient::DefaultPlacement kPlacement{0.8f, 0, 1, 0.3f, 1, true};

Effect::EffectBase* firstEffect(const Edit::Object& object) {
  return object.effects.empty() ? nullptr : object.effects.front().get();
}

bool isName(const Effect::EffectBase& effect, const wchar_t* name) { return std::wstring_view(effect.name) == name; }

bool isAudio(const Edit::Object& object) {
  const Effect::EffectBase* effect = firstEffect(object);
  return effect != nullptr && effect->media == Effect::kAudio;
}

}  // namespace

ObjectButtonControl::ObjectButtonControl(ObjectListComponent& owner, const std::shared_ptr<Edit::Object>& shown)
    : ButtonControl(owner.list.rowContainer(), 0, 0, 0, Setting::listItemHeight + 2),
      list(owner),
      children(&fullRect, &visibleRect, depth),
      lockButton(children, 6 - 2 * Setting::listItemHeight, 3, Setting::listItemHeight - 6,
                 Setting::listItemHeight - 6),
      enableCheck(children, 3 - Setting::listItemHeight, 3, Setting::listItemHeight - 6, Setting::listItemHeight - 6) {
  control = this;
  acceptsContextMenu = true;
  const Effect::EffectBase* effect = firstEffect(*shown);
  enableCheck.tooltip = effect != nullptr && effect->kind == Effect::kFilter ? L"フィルタ効果の有効・無効"
                                                                             : L"オブジェクトの表示・非表示";
  enableCheck.setCallback([this](Control::CheckButtonControl& check) {
    Edit::EditCommand::setEnableObjectTarget(object, check.checked);
  });
  if (!isAudio(*shown)) {
    lockButton.tooltip = L"プレビュー編集の操作をロック";
    lockButton.framed = false;
    lockButton.checkedBitmap = &Control::bitmap(Bitmaps::LockClosed);
    lockButton.uncheckedBitmap = &Control::bitmap(Bitmaps::LockOpen);
    lockButton.backgroundProvider = [this]() -> Platform::D2d::Brush& { return Control::brush(getBackgroundBrush()); };
    lockButton.setCallback([this](Control::CheckButtonControl& check) {
      Edit::EditCommand::setLockObjectTarget(object, check.checked);
    });
  } else {
    lockButton.visible = false;
  }
  onClick = [this](ButtonControl&) { click(); };
  setObject(shown);
}

std::size_t ObjectButtonControl::chooseIcon(const Edit::Object& object) {
  const Effect::EffectBase* effect = firstEffect(object);
  if (effect == nullptr) return Bitmaps::Gear;
  switch (effect->kind) {
    case Effect::kInput:
      if (object.clipping) return Bitmaps::ClippingWhite;
      if (isName(*effect, Names::kMovieLoad) || isName(*effect, Names::kSceneLoad)) return Bitmaps::FilmStrip;
      if (isName(*effect, Names::kTextInput)) return Bitmaps::LetterT;
      return effect->hasAudio() ? Bitmaps::Speaker : Bitmaps::Picture;
    case Effect::kControl:
      if (isName(*effect, Names::kCameraControl)) return Bitmaps::CameraWhite;
      if (isName(*effect, Names::kGroupControl) || isName(*effect, Names::kGroupAudioControl)) return Bitmaps::LinkWhite;
      return Bitmaps::Gear;
    case Effect::kFilter:
      return effect->media == Effect::kVideo ? Bitmaps::Sparkles : Bitmaps::Gear;
    default:
      return Bitmaps::Gear;
  }
}

void ObjectButtonControl::setObject(const std::shared_ptr<Edit::Object>& shown) {
  if (shown != object) {
    object = shown;
    icon = chooseIcon(*object);
  }
  const Effect::EffectBase* effect = firstEffect(*object);
  lockButton.checked = effect != nullptr && effect->lock;
  enableCheck.checked = effect != nullptr && !effect->disable;
}

std::size_t ObjectButtonControl::getBackgroundBrush() const {
  const Edit::Scene& scene = *list.editService->getCurrentScene();
  const bool highlighted =
      scene.selection.objects.empty() ? scene.focusObject == object : object->selected;
  if (highlighted) return Window::WindowBrushSet::ButtonBodySelect;
  return hovered ? Window::WindowBrushSet::ButtonBodyHover : Window::WindowBrushSet::ButtonBody;
}

void ObjectButtonControl::procPaint() {
  if (!isDrawable()) return;
  const std::int32_t h = Setting::listItemHeight;
  Effect::EffectBase* effect = firstEffect(*object);
  const std::wstring name = effect != nullptr ? effect->getDisplayName() : std::wstring();
  DrawScope scope = visibleScope();
  paintListRow(*this, getBackgroundBrush(), Control::bitmap(icon), name, fullRect.width - 3 * h + 6, !enabled);
  lockButton.procPaint();
  enableCheck.procPaint();
}

std::int32_t ObjectButtonControl::getReleaseWatch() const {
  return mouseService != nullptr && mouseService->keyHold == this ? static_cast<std::int32_t>(mouseService->heldKey)
                                                                   : 0;
}

void ObjectButtonControl::armReleaseWatch(std::int32_t code) {
  if (mouseService != nullptr) mouseService->holdKey(this, static_cast<std::uint32_t>(code));
}

void ObjectButtonControl::click() {
  Edit::EditService& edit = *list.editService;
  const Edit::Scene& scene = *edit.getCurrentScene();
  if (Platform::Ui::isKeyDown(Platform::Ui::VK_CONTROL)) {
    if (scene.selection.objects.empty() && scene.focusObject) edit.selectObject(*this, scene.focusObject, false);
  } else {
    edit.setFocusObject(object);
  }
  edit.selectObject(*this, object, false);
}

void ObjectButtonControl::procKeyRelease() { list.editService->clearSelectObject(*this); }

void ObjectButtonControl::procCaptureLost() {
  list.editService->clearSelectObject(*this);
  ButtonControl::procCaptureLost();
}

void ObjectButtonControl::procContextMenu(std::int32_t x, std::int32_t y) {
  const Edit::Scene& scene = *list.editService->getCurrentScene();
  if (!Platform::Ui::isKeyDown(Platform::Ui::VK_CONTROL) || scene.selection.objects.empty())
    list.editService->selectObject(*this, object, false);
  list.procContextMenu(x, y);
}

void ObjectButtonControl::procMouseHover() {
  Effect::EffectBase* effect = firstEffect(*object);
  Window::ToolTips::showAtCursor(
      list.editService->getLayerName(object->layer) + L" : " + (effect != nullptr ? effect->getDisplayName() : L""),
      0);
}

ObjectListComponent::ObjectListComponent()
    : SidePanelComponent("Window.object.list", L"オブジェクトリスト", kPlacement),
      titleHeader(container, L"オブジェクトリスト"),
      list(container, Setting::titleHeaderHeight + 2) {
  loadConfig(config_, saver_);
  minimumSize = listMinimumSize();
  eventService->onUpdateObject.add([this](Event::ObjectRef) { rebuildList(); });
  eventService->onChangeFrame.add([this](int) { rebuildList(); });
  eventService->onChangeScene.add([this](int) { rebuildList(); });
  eventService->onChangeSelectObject.add([this] { list.procPaint(); });
  eventService->onChangeFocusObject.add([this](Event::ObjectRef) { list.procPaint(); });
}

void ObjectListComponent::collectObjects() {
  objects.clear();
  const Edit::Scene& scene = *editService->getCurrentScene();
  for (std::int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
    const std::shared_ptr<Edit::Object>& object =
        scene.getLayerObjectList(layer).findObjectAtFrame(scene.currentFrame);
    const Effect::EffectBase* effect = object ? firstEffect(*object) : nullptr;
    if (effect == nullptr) continue;
    std::int32_t kindShown = 0;
    if (effect->kind == Effect::kInput) kindShown = displayMediaObject;
    if (effect->kind == Effect::kControl) kindShown = displayControlObject;
    if (effect->kind == Effect::kFilter) kindShown = displayFilterObject;
    const std::int32_t mediaShown = effect->hasVideo() ? displayVideoObject : displayAudioObject;
    if (kindShown != 0 && mediaShown != 0) objects.push_back(object);
  }
}

void ObjectListComponent::rebuildList() {
  collectObjects();
  if (objects.size() == list.rows.size()) {
    for (std::size_t i = 0; i < objects.size(); ++i)
      static_cast<ObjectButtonControl&>(*list.rows[i]->control).setObject(objects[i]);
  } else {
    list.rows.clear();
    for (const std::shared_ptr<Edit::Object>& object : objects)
      list.addItem(std::make_unique<ObjectButtonControl>(*this, object));
  }
  list.sortItems();
  list.layoutItems();
  list.procMove();
  list.procPaint();
}

void ObjectListComponent::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  fillContextMenu(menu);
  menu.show();
}

void ObjectListComponent::fillContextMenu(Window::MenuBuilder& menu) {
  Window::CommandMenuAdapter commands(menu);
  const Edit::Scene& scene = *editService->getCurrentScene();
  if (scene.selection.objects.empty()) {
    menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); },
                    {.enabled = !editService->clipboard.empty()});
  } else {
    editService->insertObjectEditMenu(commands);
    menu.insertSeparator();
    if (scene.selection.controlSelected && scene.selection.objects.size() >= 2) {
      menu.insertItem(L"対象レイヤー範囲を調整", [] { Edit::EditCommand::adjustTargetLayerRange(); }, {});
      menu.insertSeparator();
    }
    editService->insertObjectGroupMenu(commands);
  }
  menu.insertSeparator();
  addMenuItems(menu);
}

void ObjectListComponent::addMenuItems(Window::MenuBuilder& menu) {
  Window::MenuBuilder& options = menu.insertSubMenu(L"オプション");
  const auto toggle = [&](const wchar_t* text, std::int32_t& key) {
    options.insertItem(text, [this, &key] {
      key = key == 0 ? 1 : 0;
      rebuildList();
    }, {.checked = key == 1});
  };
  toggle(L"メディアオブジェクトを表示する", displayMediaObject);
  toggle(L"フィルタオブジェクトを表示する", displayFilterObject);
  toggle(L"制御オブジェクトを表示する", displayControlObject);
  options.insertSeparator();
  toggle(L"映像(画像)系のオブジェクトを表示する", displayVideoObject);
  toggle(L"音声系のオブジェクトを表示する", displayAudioObject);
  SidePanelComponent::addMenuItems(menu);
}

}  // namespace Component
