#pragma once
// Message boxes and the common open and save file dialogs in the shape of
// Win32's MessageBoxW, GetOpenFileNameW and GetSaveFileNameW, shown as Qt
// dialogs that run modally over their owner. The file dialogs list every
// name a folder holds and give paths in the wide form that keeps the bytes
// of names that are not UTF-8 (file_dialog.h).
//
// Test mode: with the offscreen display (QT_QPA_PLATFORM=offscreen) or after
// setDialogTestMode(true), no box or dialog opens. Each takes the next
// answer scripted for its kind (dialog_test.h) and records what it would have
// shown; without a scripted answer it is cancelled (a box answers IDCANCEL,
// or IDOK when it has no Cancel button). Nothing ever blocks there. With
// the environment variable TAVREN_TEST_BOXES set, only the message boxes
// answer so, which lets the display test meet the real dialogs while a
// start-up warning cannot stop it.
//
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace Platform::Ui {

// Box types.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TASKMODAL = 0x2000;
// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer; a box without owner is modal for the whole program.
int messageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

// File dialog flags.
constexpr UINT OFN_OVERWRITEPROMPT = 0x2;
constexpr UINT OFN_HIDEREADONLY = 0x4;
constexpr UINT OFN_NOCHANGEDIR = 0x8;
constexpr UINT OFN_PATHMUSTEXIST = 0x800;
constexpr UINT OFN_ENABLESIZING = 0x800000;
// Why the last file dialog returned false: 0 for a cancel.
constexpr UINT FNERR_INVALIDFILENAME = 0x3002;

// A button and a text beside the file dialog's own controls, kept by the
// caller (an output plugin's settings strip).
struct FileDialogStrip {
  virtual ~FileDialogStrip() = default;
  virtual std::wstring buttonText() = 0;
  virtual std::wstring text() = 0;
  // The button was pressed; the strip's text is read again afterwards.
  virtual void pressed(HWND dialog) = 0;
};

struct OpenFileName {
  HWND owner = nullptr;
  // Pairs of display name and pattern list ("*.avi;*.mp4"), each ending with
  // NUL, the list with a second NUL.
  std::wstring filter;
  // 1-based; 0 for the first entry.
  int filterIndex = 0;
  // In: the initial path (cut to maxFile - 1 characters). Out: the choice.
  std::wstring file;
  int maxFile = 260;
  // Added to a chosen name without an extension; empty for none.
  std::wstring defaultExtension;
  // Empty: the dialog's own title.
  std::wstring title;
  // The folder shown first when the initial path names none (the dialog
  // would otherwise start wherever a dialog of the desktop was last).
  std::wstring initialFolder;
  UINT flags = 0;
  FileDialogStrip* strip = nullptr;
};

// True with the chosen path in file. False on cancel, or with
// commDlgExtendedError() FNERR_INVALIDFILENAME when the initial file name is
// one no file can have (a NUL, or a name longer than 255 bytes).
bool getOpenFileName(OpenFileName& name);
bool getSaveFileName(OpenFileName& name);
UINT commDlgExtendedError();

}  // namespace Platform::Ui
