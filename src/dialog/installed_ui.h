#pragma once
// The boxes and dialogs that the lower areas reach through their ports: the
// system's notices, the edit commands' questions and input dialogs, the
// pop-up menus that commands and effects fill, the project and alias
// dialogs and the trust prompt for new modules. Start-up
// installs them (app/program.cpp), so no question answers Cancel unasked.
#include <string>

#include "edit/neighbours.h"

namespace Dialog {

// System::Neighbours entries: the boxes, shown without logging again.
void showExceptionBox(const std::string& text);
void showErrorBox(const std::wstring& text);
void showWarningBox(const std::wstring& text, const std::wstring& caption);
void showInformationBox(const std::wstring& text);
// The footer's note, while the main window exists.
void showStatusNote(const std::wstring& text);

// Plugin::Neighbours::confirmTrust: the trust prompt.
bool confirmTrustModule(const std::wstring& fileText);

Edit::CommandUi* commandDialogs();
Edit::ProjectDialogs* projectDialogs();

}  // namespace Dialog
