// The edit control's text model: caret and selection, keys, characters,
// clicks, the clipboard, the filter, the input method, the context menu and
// Tab moves.
#include "control/edit_control.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/input.h"
#include "system/clipboard.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "window/shortcut_manager.h"

namespace Control {

namespace Ui = Platform::Ui;
using Window::WindowMouseService;

namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Space , ( ) { } [ ] = + - / * < > # | " line feed and tab.
bool isDelimiter(char16_t c) {
  static constexpr char16_t kDelimiters[] = u" ,(){}[]=+-/*<>#|\"\n\t";
  return c <= 255 && std::find(std::begin(kDelimiters), std::end(kDelimiters) - 1, c) != std::end(kDelimiters) - 1;
}

bool held(std::uint32_t key) { return Ui::isKeyDown(key); }

}  // namespace

EditFocusGroup::~EditFocusGroup() {
  if (focusGroup) focusGroup->clear();
}

EditControl::EditControl(Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0) {
  updateLayout();
  updateScroll();
}

EditControl::~EditControl() {
  caretTimer.clear();
  onChange = nullptr;
  onScroll = nullptr;
  onFocusLost = nullptr;
  keyHook = nullptr;
  onHover = nullptr;
  // Leaving the focus quietly: nothing is drawn any more.
  if (mouseService != nullptr && mouseService->focus == this) mouseService->focus = nullptr;
}

void EditControl::setText(const std::wstring& value) {
  text = System::toUtf16(value);
  updateLayout();
  updateScroll();
  procPaint();
}

std::wstring EditControl::getText() const { return System::fromUtf16(text); }

std::u16string EditControl::selectedText() const {
  if (!hasSelection()) return {};
  return text.substr(static_cast<std::size_t>(selectStart), static_cast<std::size_t>(selectEnd - selectStart));
}

void EditControl::setCaret(std::int32_t position) {
  caret = std::clamp(position, 0, length);
  if (caret > 0 && caret < length && isLow(text[static_cast<std::size_t>(caret)]) &&
      isHigh(text[static_cast<std::size_t>(caret - 1)]))
    ++caret;
}

void EditControl::setSelection(std::int32_t a, std::int32_t b) {
  selectStart = std::min(a, b);
  selectEnd = std::max(a, b);
  if (selectStart == selectEnd) selectStart = selectEnd = 0;
}

void EditControl::eraseSelection() {
  if (!hasSelection()) return;
  const std::int32_t from = selectStart, to = selectEnd;
  setSelection(0, 0);
  eraseText(from, to);
}

bool EditControl::setFocus(bool on, bool openIme) {
  if (on) {
    restartCaret();
    if (scrollBar != nullptr) acceptsWheel = true;
    if (contextMenuEnabled) acceptsRightButton = true;
  }
  if (on == focused) return false;
  if (mouseService == nullptr) return false;
  if (on) {
    if (mouseService->focus != this) mouseService->setFocus(this, openIme);
  } else {
    mouseService->releaseFocus(nullptr);
  }
  return true;
}

void EditControl::eraseText(std::int32_t from, std::int32_t to) {
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  if (from == to) return;
  if (caret > from) caret = std::max(caret - (to - from), from);
  text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  updateLayout();
}

void EditControl::insertText(std::u16string value) {
  if (filter) {
    const std::wstring wide = System::fromUtf16(value);
    std::wstring kept;
    for (auto it = std::wsregex_iterator(wide.begin(), wide.end(), *filter); it != std::wsregex_iterator(); ++it)
      kept += it->str();
    value = System::toUtf16(kept);
    if (value.empty()) return;
  }
  text.insert(static_cast<std::size_t>(std::clamp(caret, 0, length)), value);
  caret = std::clamp(caret, 0, length) + static_cast<std::int32_t>(value.size());
  // The caret keeps its place while line breaks are normalised.
  updateLayout();
}

std::int32_t EditControl::lineStart(std::int32_t position) const {
  const std::size_t before = text.rfind(u'\n', position > 0 ? static_cast<std::size_t>(position - 1) : 0);
  if (position == 0 || before == std::u16string::npos) return 0;
  return static_cast<std::int32_t>(before) + 1;
}

std::int32_t EditControl::lineEnd(std::int32_t position) const {
  const std::size_t next = text.find(u'\n', static_cast<std::size_t>(position));
  return next == std::u16string::npos ? length : static_cast<std::int32_t>(next);
}

void EditControl::restartCaret() {
  caretVisible = true;
  const Setting::SettingService* settings = Setting::SettingService::Get();
  const int blink = std::max(1, settings != nullptr ? settings->caretBlinkTime : 500);
  caretTimer.set(static_cast<std::uint32_t>(blink), [this] {
    caretVisible = !caretVisible;
    drawCursor(caretVisible);
  });
}

void EditControl::hideMouseCursor() {
  if (mouseService == nullptr) return;
  mouseService->setCursor(WindowMouseService::cursor(WindowMouseService::CursorNone));
  mouseService->applyCursor();
}

void EditControl::finishEdit() {
  anchor = caret;
  restartCaret();
  setSelection(0, 0);
  updateScroll();
  updateImePosition();
  procPaint();
  hideMouseCursor();
  if (onChange) onChange(*this);
}

void EditControl::shiftSelection() {
  if (held(Ui::VK_SHIFT)) {
    anchor = std::clamp(anchor, 0, length);
    setSelection(anchor, caret);
  } else {
    anchor = caret;
    setSelection(0, 0);
  }
}

void EditControl::finishMove() {
  shiftSelection();
  restartCaret();
  updateScroll();
  updateImePosition();
  procPaint();
  hideMouseCursor();
}

std::int32_t EditControl::hitPoint(float x, float y, const char* place, Platform::DWrite::HitTestMetrics* found) {
  bool trailing = false, inside = false;
  const Platform::HRESULT hr = layout().hitTestPoint(x, y, &trailing, &inside, found);
  if (Platform::failed(hr)) throw System::makeHresultException("layout->HitTestPoint", place, hr);
  // A trailing-edge hit is the position after the character.
  return static_cast<std::int32_t>(found->textPosition) + (trailing ? 1 : 0);
}

void EditControl::editCursorVertical(std::int32_t lines, bool up) {
  const char* place = up ? "Control::EditControl::editCursorUp" : "Control::EditControl::editCursorDown";
  float x = 0, y = 0;
  const Platform::DWrite::HitTestMetrics box = hitCaret(place, &x, &y);
  // The middle of the next line, then whole lines further.
  const float probe = up ? box.top - box.height * 0.5f : box.top + box.height * 1.5f;
  const float further = static_cast<float>(lines - 1) * box.height;
  Platform::DWrite::HitTestMetrics found;
  const std::int32_t position = hitPoint(x, up ? probe - further : probe + further, place, &found);
  // On the first (last) line the caret stays.
  if (up ? found.top > probe : found.top + found.height < probe) return;
  setCaret(position);
}

bool EditControl::procKeyDown(std::uint32_t key) {
  if (keyHook && keyHook(key)) {
    Window::ShortcutManager::discardCharMessages();
    return true;
  }
  const bool ctrl = held(Ui::VK_CONTROL), shift = held(Ui::VK_SHIFT);
  const std::int32_t page = std::max(1, static_cast<std::int32_t>(innerHeight() / std::max(lineHeight(), 1.0f)));
  switch (key) {
    case Ui::VK_PRIOR: editCursorVertical(page, true); break;
    case Ui::VK_NEXT: editCursorVertical(page, false); break;
    case Ui::VK_END: caret = ctrl ? length : lineEnd(caret); break;
    case Ui::VK_HOME: caret = ctrl ? 0 : lineStart(caret); break;
    case Ui::VK_LEFT:
      caret = std::max(caret - 1, 0);
      if (caret > 0 && isLow(text[static_cast<std::size_t>(caret)]) && isHigh(text[static_cast<std::size_t>(caret - 1)]))
        --caret;
      break;
    case Ui::VK_UP: editCursorVertical(1, true); break;
    case Ui::VK_RIGHT: setCaret(std::min(caret + 1, length)); break;
    case Ui::VK_DOWN: editCursorVertical(1, false); break;
    case Ui::VK_INSERT:
      if (ctrl) return procChar(0x03);
      if (shift) return procChar(0x16);
      return false;
    case Ui::VK_DELETE:
      if (shift && !ctrl) return procChar(hasSelection() ? 0x18 : 0x08);
      return procChar(0x7F);
    default: return false;
  }
  finishMove();
  return true;
}

bool EditControl::moveInGroup() {
  if (!focusGroup || focusGroup->size() < 2) return false;
  std::vector<EditFocusGroup*>& members = *focusGroup;
  const auto self = std::find(members.begin(), members.end(), static_cast<EditFocusGroup*>(this));
  if (self == members.end()) return false;
  const std::size_t count = members.size(), at = static_cast<std::size_t>(self - members.begin());
  const bool backward = held(Ui::VK_SHIFT);
  for (std::size_t step = 1; step < count; ++step) {
    EditFocusGroup* next = members[(backward ? at + count - step : at + step) % count];
    if (!next->canFocus()) continue;
    setGroupFocus(false);
    next->setGroupFocus(true);
    return true;
  }
  return false;
}

void EditControl::insertCharacter(char16_t unit) {
  eraseSelection();
  const std::u16string one(1, unit);
  bool accepted = true;
  if (filter) {
    const std::wstring wide = System::fromUtf16(one);
    accepted = std::regex_search(wide, *filter);
  }
  if (accepted) {
    text.insert(static_cast<std::size_t>(std::clamp(caret, 0, length)), one);
    caret = std::clamp(caret, 0, length) + 1;
  }
  updateLayout();
  finishEdit();
}

bool EditControl::procChar(char16_t unit) {
  if (unit < 0x20) {
    if (hasSelection() && (unit == 0x03 || unit == 0x18)) System::Clipboard::setText(System::fromUtf16(selectedText()));
    switch (unit) {
      case 0x01:
        setSelection(0, length);
        updateScroll();
        procPaint();
        hideMouseCursor();
        return true;
      case 0x03: return true;
      case 0x08:
        if (hasSelection()) {
          eraseSelection();
        } else if (caret > 0) {
          const bool pair = caret > 1 && isLow(text[static_cast<std::size_t>(caret - 1)]) &&
                            isHigh(text[static_cast<std::size_t>(caret - 2)]);
          eraseText(caret - (pair ? 2 : 1), caret);
        }
        finishEdit();
        return true;
      case 0x09:
        if (focusGroup) return moveInGroup();
        insertCharacter(unit);
        return true;
      case 0x0D: insertCharacter(u'\n'); return true;
      case 0x16: {
        std::wstring pasted;
        if (System::Clipboard::getText(pasted) && !pasted.empty()) {
          eraseSelection();
          insertText(System::toUtf16(pasted));
        }
        finishEdit();
        return true;
      }
      case 0x18:
        eraseSelection();
        finishEdit();
        return true;
      default: return true;
    }
  }
  if (unit == 0x7F) {
    if (hasSelection()) {
      eraseSelection();
    } else if (held(Ui::VK_CONTROL)) {
      eraseText(caret, lineEnd(caret));
    } else if (caret < length) {
      const bool pair = caret + 1 < length && isHigh(text[static_cast<std::size_t>(caret)]) &&
                        isLow(text[static_cast<std::size_t>(caret + 1)]);
      eraseText(caret, caret + (pair ? 2 : 1));
    }
    finishEdit();
    return true;
  }
  insertCharacter(unit);
  return true;
}

void EditControl::procString(const std::u16string& value) {
  eraseSelection();
  insertText(value);
  finishEdit();
}

std::int32_t EditControl::getTextPosition(float x, float y) {
  Platform::DWrite::HitTestMetrics found;
  return std::min(hitPoint(x, y, "Control::EditControl::getTextPosition", &found), length);
}

void EditControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  setFocus(true, true);
  if (mouseService != nullptr)
    mouseService->beginDrag(0, 0, WindowMouseService::cursor(WindowMouseService::CursorIBeam));
  setCaret(getTextPosition(static_cast<float>(fullX(x) - 4 + scrollX), static_cast<float>(fullY(y) - 4 + scrollY)));
  if (mouseService != nullptr && mouseService->isDoubleClick()) selectWord(caret);
  else shiftSelection();
  updateImePosition();
  procPaint();
}

void EditControl::selectWord(std::int32_t position) {
  std::int32_t start = position;
  while (start > 0 && !isDelimiter(text[static_cast<std::size_t>(start - 1)])) --start;
  std::int32_t end = position;
  while (end < length && !isDelimiter(text[static_cast<std::size_t>(end)])) ++end;
  if (start == selectStart && end == selectEnd) {
    // A further click on the selected word takes its whole line.
    start = lineStart(position);
    end = lineEnd(position);
  }
  setSelection(start, end);
}

void EditControl::procMouseDrag(std::int32_t x, std::int32_t y) {
  autoScroll(x, y);
  const std::int32_t px = std::clamp(fullX(x), 0, fullRect.width), py = std::clamp(fullY(y), 0, fullRect.height);
  setCaret(getTextPosition(static_cast<float>(px + scrollX - 4), static_cast<float>(py + scrollY - 4)));
  anchor = std::clamp(anchor, 0, length);
  setSelection(anchor, caret);
  procPaint();
}

void EditControl::procMouseMove(std::int32_t, std::int32_t) {
  if (focused && mouseService != nullptr) mouseService->setCursor(WindowMouseService::cursor(WindowMouseService::CursorIBeam));
}

void EditControl::procRButtonDown(std::int32_t, std::int32_t) {
  if (mouseService != nullptr) mouseService->markPressed();
  Window::PopupMenu menu;
  addMenuItems(menu);
  menu.show();
}

void EditControl::addMenuItems(Window::PopupMenu& menu) {
  const bool selection = hasSelection();
  if (selection) {
    menu.insertItem(L"切り取り", [this] { procChar(0x18); });
    menu.insertItem(L"コピー", [this] { procChar(0x03); });
  }
  menu.insertItem(L"貼り付け", [this] { procChar(0x16); });
  if (selection) menu.insertItem(L"削除", [this] { procChar(0x7F); });
  else menu.insertItem(L"すべてを選択", [this] { procChar(0x01); });
}

void EditControl::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  if (scrollBar == nullptr) return;
  const Window::Rect& bar = *scrollBar->hitRect;
  scrollBar->procMouseWheel(x + hitRect->x - bar.x, y + hitRect->y - bar.y, delta);
}

void EditControl::procKillFocus(Window::WindowMouse*) {
  if (scrollBar != nullptr) acceptsWheel = false;
  if (contextMenuEnabled) acceptsRightButton = false;
  anchor = caret;
  setSelection(0, 0);
  caretTimer.clear();
  procPaint();
  if (onFocusLost) onFocusLost(*this);
}

void EditControl::procMouseHover() {
  if (onHover) onHover();
}

void EditControl::setGroupFocus(bool on) {
  if (on) {
    setFocus(true, true);
    procPaint();
  } else {
    procKillFocus(nullptr);
  }
}

bool EditControl::canFocus() { return enabled && visible; }

}  // namespace Control
