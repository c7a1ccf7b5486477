#pragma once
// What the system services ask of the subsystems built on them: the
// message boxes, the status bar's note, the rebuild after a language
// change, the toolkit's own texts and the end of a file output. The
// dialogs, menus and the output service install their entries with a
// System::Installer; until then nothing ever blocks or waits for a window,
// which keeps tests and early start-up headless.
#include <string>

namespace System {

struct Neighbours {
  // The exception box. Without it the text goes to standard error.
  void (*showException)(const std::string& text) = nullptr;
  // The error box. Without it the text goes to standard error.
  void (*showError)(const std::wstring& text) = nullptr;
  // The warning box (OK button). Without it the warning is logged.
  void (*showWarning)(const std::wstring& text, const std::wstring& caption) = nullptr;
  // The status bar's note. Without it nothing is shown.
  void (*showNote)(const std::wstring& text) = nullptr;
  // Rebuilds menus, shortcuts and windows with the texts of a language
  // just loaded. Without it nothing is rebuilt.
  void (*rebuildUserInterface)() = nullptr;
  // Gives the toolkit's own texts (file dialogs, box buttons) the language
  // of the interface: "Japanese" while no language file is active, else
  // the chosen file's stem. Without it they keep the toolkit's default.
  void (*toolkitLanguage)(const std::wstring& language) = nullptr;
  // Tells the user that a language file was set. Without it the text is
  // logged.
  void (*showInformation)(const std::wstring& text) = nullptr;
  // Ends the running file output when its worker is done (command 7 of the
  // event service). Without it the command does nothing.
  void (*outputFileEnd)() = nullptr;
};

Neighbours& neighbours();

}  // namespace System
