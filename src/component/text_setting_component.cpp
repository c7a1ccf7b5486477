#include "component/text_setting_component.h"

#include <algorithm>
#include <regex>

#include "component/side_panel.h"
#include "control/widget_paint.h"
#include "dialog/message_box.h"
#include "effect/builtin_names.h"
#include "effect/effect_service.h"
#include "media/direct2d_service.h"
#include "menu/effect_menu.h"
#include "menu/main_menus.h"
#include "platform/ui/input.h"
#include "system/color.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/menu.h"
#include "window/shortcut_manager.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {
namespace {

using Brushes = Window::WindowBrushSet;
const Window::WindowClient::DefaultPlacement kPlacement{0.5f, 0.7f, 0.8f, 1, 3, false};

float f(std::int32_t v) { return static_cast<float>(v); }

bool isTextFile(const Window::DropInfo& info) {
  return !info.files.empty() && System::FileName::getExtension(info.files.front()) == L"txt";
}

}  // namespace

const EffectTextSettingControl::TagItem EffectTextSettingControl::kTagItems[7] = {
    {L"色変更(&C)", L"<#ffffff>", L"<#>"},   {L"サイズ変更(&S)", L"<s40>", L"<s>"},
    {L"フォント変更(&F)", L"<@メイリオ>", L"<@>"}, {L"表示速度変更(&R)", L"<r8>", L"<r>"},
    {L"表示ウェイト(&W)", L"<w2>", L""},      {L"表示クリア(&E)", L"<c2>", L""},
    {L"座標指定(&P)", L"<p+0,+0>", L""},
};

// The editor.

EffectTextSettingControl::EffectTextSettingControl(EffectTextSettingComponent& owner,
                                                   Window::WindowControlContainer& container)
    : EditControl(container), window(owner) {
  enabled = false;
  acceptsDrop = true;
  formatIndex = Resource::TextFormatList::TextEdit;
  filter.emplace(L"[^\\uFE00-\\uFE0F]");
  onChange = [this](Control::EditControl&) { applyText(); };
  onFocusLost = [this](Control::EditControl&) { typing.ended(); };
  keyHook = [this](std::uint32_t key) { return procKeyHook(key); };
}

bool EffectTextSettingControl::clearTarget() {
  if (target.empty()) return false;
  target.clear();
  setText(L"");
  updateLayout();
  updateScroll();
  enabled = false;
  procPaint();
  return true;
}

void EffectTextSettingControl::applyText(bool typed) {
  if (target.empty()) return;
  Edit::EditService& edit = *window.editService;
  Undo::UndoService& undo = *Undo::UndoService::Get();
  {
    Edit::UpdateSection section = edit.beginUpdate();
    section.objectListeners = section.timeWindow = true;
    section.target = target.object;
    if (!section.isRecordingUndo()) section.recordUndo();
    undo.pushEffectUndoUpdate(target.effect);
    const Edit::HandEdit hand(edit.project.trustedCode, *target.effect);
    textItem()->value = System::fromUtf16(text);
    if (typed) hand.keep();
    target.notifyChanged(section);
  }
  if (typed) typing.typed(target.object);
}

void EffectTextSettingControl::insertTag(const std::wstring& inserted, const std::wstring& closing) {
  const std::u16string tag = System::toUtf16(inserted);
  if (hasSelection()) {
    const std::int32_t a = selectStart, b = selectEnd;
    if (!closing.empty()) text.insert(static_cast<std::size_t>(b), System::toUtf16(closing));
    text.insert(static_cast<std::size_t>(a), tag);
    caret = a;
  } else {
    text.insert(static_cast<std::size_t>(caret), tag);
  }
  anchor = caret;
  static const std::wregex kTag(L"^<[#@srwcp?].*>$");
  const auto length = static_cast<std::int32_t>(tag.size());
  if (std::regex_match(inserted, kTag)) {
    caret += 2;
    selectStart = caret, selectEnd = caret + length - 3;
  } else {
    selectStart = caret, selectEnd = caret + length;
  }
  anchor = selectStart;
  afterTextChange();
}

void EffectTextSettingControl::afterTextChange(bool typed) {
  updateLayout();
  updateScroll();
  updateImePosition();
  procPaint();
  applyText(typed);
}

void EffectTextSettingControl::fillTagMenu(Window::MenuBuilder& menu) {
  for (const TagItem& tag : kTagItems) {
    const std::wstring shown = Translate::translate(Translate::Table::Menu, tag.menuText) + std::wstring(L"\t") +
                               tag.insertText;
    menu.insertItem(shown, [this, &tag] { insertTag(tag.insertText, tag.closeText); }, {});
  }
}

void EffectTextSettingControl::showTagMenu() {
  if (target.empty()) return;
  Window::PopupMenu menu;
  fillTagMenu(menu);
  menu.show();
}

std::optional<std::pair<std::int32_t, std::int32_t>> EffectTextSettingControl::findTagAtCaret() const {
  const auto size = static_cast<std::int32_t>(text.size());
  const auto at = [&](std::int32_t i) { return text[static_cast<std::size_t>(i)]; };
  if (caret < size && at(caret) == u'<') return std::nullopt;
  // Backwards to its "<": a ">" at the caret itself does not stop the search.
  std::int32_t start = std::min(caret, size - 1);
  for (;; --start) {
    if (start < 0) return std::nullopt;
    const char16_t c = at(start);
    if (c == u'<') break;
    if (c < 32 || (c == u'>' && start != caret)) return std::nullopt;
  }
  // Forwards to its ">".
  std::int32_t end = caret;
  for (;; ++end) {
    if (end >= size) return std::nullopt;
    const char16_t c = at(end);
    if (c == u'>') break;
    if (c < 32 || (c == u'<' && end != caret)) return std::nullopt;
  }
  return std::pair{start, end};
}

EffectTextSettingControl::Field EffectTextSettingControl::tagField(std::int32_t start, std::int32_t end) const {
  Field field{start + 2, end, 0};
  for (std::int32_t i = start + 2; i < end; ++i) {
    if (text[static_cast<std::size_t>(i)] != u',') continue;
    if (i <= caret) {
      field.start = i + 1;
      ++field.commas;
    } else {
      field.end = i;
      break;
    }
  }
  return field;
}

void EffectTextSettingControl::replaceSelection(const std::wstring& chosen) {
  if (hasSelection()) {
    text.erase(static_cast<std::size_t>(selectStart), static_cast<std::size_t>(selectEnd - selectStart));
    caret = selectStart;
    selectStart = selectEnd = 0;
  }
  insertTag(chosen, L"");
}

bool EffectTextSettingControl::showTagFontMenu(std::int32_t start, std::int32_t end, std::int32_t wanted) {
  const Field field = tagField(start, end);
  if (field.commas != wanted) return false;
  selectStart = anchor = field.start, selectEnd = caret = field.end;
  updateScroll();
  procPaint();
  Window::PopupMenu menu;
  Menu::addFontMenuItems(menu, [this](Media::FontDefine* font) { replaceSelection(font->getName()); },
                         Setting::defaultFontFamily);
  menu.show();
  return true;
}

bool EffectTextSettingControl::showTagColorMenu(std::int32_t start, std::int32_t end) {
  const Field field = tagField(start, end);
  if (field.commas > 1) return false;
  selectStart = anchor = field.start, selectEnd = caret = field.end;
  procPaint();
  Window::PopupMenu menu;
  Menu::addPresetColorMenuItems(menu, [this](Effect::PresetColorDefine* preset) {
    const System::Bytes3 b = System::colorToBytes(preset->entry.color.r, preset->entry.color.g, preset->entry.color.b);
    replaceSelection(System::colorToHexWide(b.r, b.g, b.b));
  });
  menu.show();
  return true;
}

bool EffectTextSettingControl::procKeyHook(std::uint32_t key) {
  if (target.empty()) return false;
  if (key == 0x20 && Platform::Ui::isKeyDown(Platform::Ui::VK_CONTROL)) {
    Window::ShortcutManager::discardCharMessages();
    if (const auto tag = findTagAtCaret()) {
      const char16_t letter = text[static_cast<std::size_t>(tag->first + 1)];
      bool shown = false;
      if (letter == u'#') shown = showTagColorMenu(tag->first, tag->second);
      if (letter == u'@') shown = showTagFontMenu(tag->first, tag->second, 0);
      if (letter == u's') shown = showTagFontMenu(tag->first, tag->second, 1);
      if (shown) return true;
    }
    showTagMenu();
    return true;
  }
  Window::ShortcutManager* shortcuts = Window::ShortcutManager::Get();
  const std::int32_t code = shortcuts != nullptr ? shortcuts->getDefaultCode(key) : 0;
  if (code == Menu::kUndoKey) {
    Undo::UndoService::Get()->undoText(*textItem());
    return true;
  }
  if (code == Menu::kRedoKey) {
    Undo::UndoService::Get()->redoText(*textItem());
    return true;
  }
  return false;
}

bool EffectTextSettingControl::procDragOver(std::int32_t, std::int32_t, Window::DropInfo& info) {
  if (target.empty() || !isTextFile(info)) return false;
  Window::ToolTips::showAtCursor(L"テキストを追加", 0);
  return true;
}

bool EffectTextSettingControl::procDrop(std::int32_t, std::int32_t, Window::DropInfo& info) {
  if (target.empty() || !isTextFile(info)) return false;
  std::wstring content;
  if (!System::File::read(info.files.front(), content)) {
    Dialog::postError(L"ファイルの読み込みに失敗しました");
    return true;
  }
  text.insert(static_cast<std::size_t>(caret), System::toUtf16(content));
  afterTextChange(false);
  const EffectItemTarget dropped = target;
  Edit::EnteredCode entered;
  entered.push_back({window.editService->getCurrentScene().get(), dropped.object, dropped.effect});
  window.editService->confirmEnteredCode(info.files.front(), entered, false);
  return true;
}

// The window.

EffectTextSettingComponent::EffectTextSettingComponent()
    : WindowClientRenderTarget("Window.setting.text", L"テキスト編集", kPlacement),
      editService(Edit::EditService::Get()),
      container(&bounds, &bounds, depth),
      header(container, 0, 0, 0, Setting::settingItemHeight),
      title(header, Setting::settingItemHeight + 2, 0, -2 * Setting::settingItemHeight, 0,
            Translate::translate(Translate::Table::Menu, L"テキスト編集"), Control::TextControl::Alignment::Left),
      closeButton(header, -Setting::settingItemHeight, 2, Setting::settingItemHeight - 4, -2),
      box(container, 8, Setting::settingItemHeight + 8, -8, -8),
      editor(*this, container),
      scrollBar(box, editor, -Setting::scrollBarSize, 0, Setting::scrollBarSize, 0) {
  loadConfig(config_, saver_);
  const std::int32_t h = Setting::settingItemHeight;
  // The header, and a few lines of the editor inside its margins.
  minimumSize = {10 * h, 4 * h + 16};
  header.fillBrush = &Control::brush(Brushes::Grouping);
  header.paintHook = [h](Control::RectControl& rect) {
    const Platform::D2d::RectF icon{f(rect.origin.x + 2), f(rect.origin.y + 2), f(rect.origin.x + h - 2),
                                    f(rect.origin.y + h - 2)};
    rect.target->drawBitmap(Control::bitmap(Window::WindowBitmapSet::LetterT), &icon, 1.0f,
                            Platform::D2d::InterpolationMode::Linear, nullptr);
  };
  if (header.mouseService != nullptr) header.mouseService->removeMouse(&header);
  if (title.mouseService != nullptr) title.mouseService->removeMouse(&title);
  title.textBrush = &Control::brush(Brushes::TextDisable);
  closeButton.icon = &Control::Shapes::kClear;
  closeButton.onClick = [this](Control::ButtonControl&) { windowService->hideClient(*this); };
  // The editor fills the box but the scroll bar's strip.
  editor.anchorLeft = 8, editor.anchorTop = h + 8, editor.anchorRight = -8 - Setting::scrollBarSize,
  editor.anchorBottom = -8;
  acceptsWheel = true;
  Event::EventService* events = Event::EventService::Get();
  events->onChangeFocusObject.add([this](Event::ObjectRef object) { followFocus(object); });
  events->onChangeScene.add([this](int) { followFocus(editService->getCurrentScene()->focusObject); });
  installed_.install(Edit::neighbours().text, static_cast<Edit::TextSettingWindow*>(this));
}

EffectTextSettingComponent::~EffectTextSettingComponent() { installed_.remove(); }

EffectItemTarget EffectTextSettingComponent::findTextTarget(const std::shared_ptr<Edit::Object>& object) {
  if (!object || object->effects.empty()) return {};
  const std::shared_ptr<Effect::EffectBase>& first = object->effects.front();
  Effect::EffectService* registry = Effect::EffectService::Get();
  if (registry == nullptr || !registry->findEffect(Effect::BuiltinName::kTextInput).isSameEffect(*first)) return {};
  for (Effect::EffectItem* candidate : first->items)
    if (candidate->type == Effect::kItemText) return {object, first, candidate};
  return {};
}

void EffectTextSettingComponent::setFocusObject(const std::shared_ptr<Edit::Object>& object) {
  EffectItemTarget found = isVisible() ? findTextTarget(object) : EffectItemTarget{};
  if (found.empty()) {
    if (editor.clearTarget()) updateHeader();
    return;
  }
  if (found != editor.target) {
    editor.target = std::move(found);
    editor.setText(editor.textItem()->value);
    editor.updateLayout();
    editor.caret = editor.anchor = 0;
    editor.selectStart = editor.selectEnd = 0;
    editor.updateScroll();
    editor.enabled = true;
    editor.procPaint();
  }
  updateHeader();
}

void EffectTextSettingComponent::followFocus(const std::shared_ptr<Edit::Object>& object) {
  if (isVisible()) {
    setFocusObject(object);
  } else if (showWindowFocusTextObject != 0 && !findTextTarget(object).empty()) {
    windowService->showClient(*this);
  }
}

void EffectTextSettingComponent::setVisible(bool shown) {
  WindowClientRenderTarget::setVisible(shown);
  if (shown) {
    setFocusObject(editService->getCurrentScene()->focusObject);
  } else {
    editor.clearTarget();
  }
}

void EffectTextSettingComponent::updateHeader() {
  title.textBrush = &Control::brush(editor.hasTarget() ? Brushes::Text : Brushes::TextDisable);
  title.procPaint();
}

void EffectTextSettingComponent::clearTarget() {
  if (editor.clearTarget()) updateHeader();
}

const std::wstring& EffectTextSettingComponent::getText() {
  shownText_ = System::fromUtf16(editor.text);
  return shownText_;
}

void EffectTextSettingComponent::setText(const std::wstring& text) {
  editor.setText(text);
  relayout();
}

void EffectTextSettingComponent::relayout() {
  editor.updateLayout();
  editor.updateScroll();
  editor.procPaint();
  scrollBar.updateRange();
}

void EffectTextSettingComponent::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  scrollBar.procMouseWheel(x + bounds.x - scrollBar.visibleRect.x, y + bounds.y - scrollBar.visibleRect.y, delta);
}

void EffectTextSettingComponent::procPaint() {
  if (!isVisible() || bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  fill(Control::brush(Brushes::Background));
  for (Window::WindowControl* child : container.children) child->procPaint();
}

void EffectTextSettingComponent::addMenuItems(Window::MenuBuilder& menu) {
  menu.insertSubMenu(L"オプション")
      .insertItem(L"テキストオブジェクトのフォーカス時にウィンドウを表示",
                  [this] { showWindowFocusTextObject = showWindowFocusTextObject == 0 ? 1 : 0; },
                  {.checked = showWindowFocusTextObject != 0});
  WindowClientRenderTarget::addMenuItems(menu);
}

}  // namespace Component
