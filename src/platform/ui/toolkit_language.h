#pragma once
// The toolkit's own texts (the buttons of message boxes, the labels and
// buttons of file dialogs, the menus of edit fields) in the language of the
// user interface, from the translations Qt ships
// (Debian qt6-translations-l10n). The program's own texts go through its
// language files instead; this only keeps the toolkit from speaking another
// language beside them.
//
// User-interface thread only.
#include <string>

namespace Platform::Ui {

// Installs the toolkit's translations for the language, named in English
// ("Japanese", "German"), in its own language ("Deutsch") or by a locale
// code ("de", "pt_BR"), and drops the ones installed before; English is
// the toolkit's own. Open dialogs take the new texts at once. False, with
// the toolkit's English, when the name is unknown, no translation is
// installed for it, or no application object exists.
bool setToolkitLanguage(const std::wstring& language);

}  // namespace Platform::Ui
