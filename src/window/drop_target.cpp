#include "window/drop_target.h"

#include <memory>

#include "system/event_service.h"
#include "system/exception.h"

namespace Window {

namespace Ui = Platform::Ui;
using Platform::HRESULT;
using Platform::S_OK;

HRESULT DropTarget::dragEnter(const Ui::DataObject& data, Ui::DWORD, Ui::POINT point, Ui::DWORD* effect) {
  std::vector<std::wstring> files;
  if (data.queryGetData(Ui::CF_HDROP) != S_OK || data.getFiles(&files) != S_OK) {
    *effect = Ui::DROPEFFECT_NONE;
    return Ui::DRAGDROP_S_CANCEL;
  }
  info_.files = std::move(files);
  ask(kDragOver, point, effect);
  return S_OK;
}

HRESULT DropTarget::dragOver(Ui::DWORD, Ui::POINT point, Ui::DWORD* effect) {
  ask(kDragOver, point, effect);
  return S_OK;
}

HRESULT DropTarget::dragLeave() {
  info_.files.clear();
  Ui::sendMessage(window_, kDragLeave, 0, 0);
  return S_OK;
}

HRESULT DropTarget::drop(const Ui::DataObject&, Ui::DWORD, Ui::POINT point, Ui::DWORD* effect) {
  // What the files meet is told for this drop, though an earlier one met it.
  Event::EventService::beginUserAct();
  ask(kDrop, point, effect);
  dragLeave();
  return S_OK;
}

void DropTarget::ask(Ui::UINT message, Ui::POINT point, Ui::DWORD* effect) {
  info_.point = point;
  info_.accepted = false;
  Ui::sendMessage(window_, message, 0, reinterpret_cast<Ui::LPARAM>(&info_));
  *effect = info_.accepted ? Ui::DROPEFFECT_COPY : Ui::DROPEFFECT_NONE;
}

void DropTarget::registerWindow(HWND window) {
  const HRESULT hr = Ui::registerDragDrop(window, std::make_shared<DropTarget>(window));
  if (Platform::failed(hr)) throw System::makeHresultException("RegisterDragDrop", "Window::DropTarget::Register", hr);
}

void DropTarget::revokeWindow(HWND window) {
  const HRESULT hr = Ui::revokeDragDrop(window);
  if (Platform::failed(hr)) throw System::makeHresultException("RevokeDragDrop", "Window::DropTarget::Revoke", hr);
}

}  // namespace Window
