#pragma once
// The boxes and the footer text that the project, alias and backup code
// shows, through the dialogs and the command interface of the edit model's
// port (neighbours.h): without them a confirmation is cancelled and the
// footer text goes nowhere.
#include <cstdint>
#include <exception>
#include <string>

namespace Edit {

// The OK/Cancel warning box of the command interface; Cancel without one.
bool showConfirm(const wchar_t* text);
// Shown at once (translated, playback stopped first), or posted to the
// user-interface thread to be shown after the current operation. A post
// that finds no user-interface thread shows the text at once rather than
// losing it. A detail (the file concerned, the reason) follows the
// translated text on its own line, as it is.
void showError(const wchar_t* text, const std::wstring& detail = {});
void postError(const wchar_t* text, const std::wstring& detail = {});
// The same for a file that was refused or failed: the detail names the
// file as it is shown and the reason the failure gives.
void showError(const wchar_t* text, const std::wstring& file, const std::exception& failure);
void postError(const wchar_t* text, const std::wstring& file, const std::exception& failure);
void setStatus(const wchar_t* text);
// After a file of the user's work was saved: when opening it needs more of
// the memory budget than there is, says so with how to raise the budget,
// in the log, and in a box unless the save was quiet (a backup).
void tellOpeningNeeds(const std::wstring& file, std::uint64_t needed, bool quiet);

constexpr const wchar_t* kProgramCaption = L"Tavren Montax2";

}  // namespace Edit
