#pragma once
// Files dragged from the desktop onto a window, in the shape of OLE's drop
// target: a window registers one target, which hears the drag entering,
// moving over it, leaving and dropping, with the dragged data, the key
// state and the mouse position in screen pixels, and answers with the
// effect the desktop shows (copy, or no drop). Files are also dragged out
// of a window the way DoDragDrop does it, to the desktop or to any window
// with a target (the program's own too).
//
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/error.h"
#include "platform/ui/window.h"

namespace Platform::Ui {

using DWORD = std::uint32_t;

constexpr std::uint32_t CF_HDROP = 15;

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);

// The dragged data.
class DataObject {
 public:
  virtual ~DataObject() = default;
  // S_OK when the data can be given in the clipboard format, else
  // DV_E_FORMATETC.
  virtual HRESULT queryGetData(std::uint32_t format) const = 0;
  // CF_HDROP: the full paths of the dragged files, in the desktop's order.
  virtual HRESULT getFiles(std::vector<std::wstring>* files) const = 0;
};

class DropTarget {
 public:
  virtual ~DropTarget() = default;
  // effect: in, what the source allows; out, what a drop would do. A
  // result other than S_OK ends the drag for this window.
  virtual HRESULT dragEnter(const DataObject& data, DWORD keyState, POINT point, DWORD* effect) = 0;
  virtual HRESULT dragOver(DWORD keyState, POINT point, DWORD* effect) = 0;
  virtual HRESULT dragLeave() = 0;
  virtual HRESULT drop(const DataObject& data, DWORD keyState, POINT point, DWORD* effect) = 0;
};

// The registration holds the target until revoked or the window goes.
HRESULT registerDragDrop(HWND window, std::shared_ptr<DropTarget> target);
HRESULT revokeDragDrop(HWND window);

// Drags the files (full paths) from the window until they are dropped or
// the drag is cancelled; the mouse capture is released first, as the drag
// takes the mouse; *effect gets what the drop did (DROPEFFECT_NONE
// when cancelled or refused). DRAGDROP_S_DROP or DRAGDROP_S_CANCEL;
// E_INVALIDARG without files or allowed effects. Call it outside the
// handling of a display event (post it), so that the program's own windows
// can take the drop. In the test mode (dialog_test.h) the drop happens
// where the script says.
HRESULT doDragDrop(HWND source, const std::vector<std::wstring>& files, DWORD allowedEffects, DWORD* effect);

}  // namespace Platform::Ui
