// Whether the code a project carries may run with every library: code that
// comes with a file (the project opened, an alias, a legacy object file, a
// dropped text) and is not trusted yet is asked about once, naming where it
// sits; the answer is kept in the trust list with the digest of the file's
// code, so that the same file with other code is asked about again.
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"

namespace Edit {

namespace {

constexpr std::size_t kShownCode = 60;

struct Piece {
  const EnteredEffect* at;
  const std::string* code;
};

// The start of a piece of code on one line, as the question shows it.
std::wstring codeStart(const std::string& code) {
  const std::size_t read = 4 * kShownCode;
  std::wstring line;
  for (const wchar_t c : System::toWide(code.substr(0, read))) {
    if (line.size() >= kShownCode) return line + L"…";
    line += c == L'\n' ? L'\u23CE' : (c < 0x20 || c == 0x7F) ? L' ' : c;
  }
  return code.size() > read ? line + L"…" : line;
}

// Every effect of every scene's objects.
EnteredCode everyEffect(const Project& project) {
  EnteredCode all;
  for (const auto& [id, scene] : project.scenes) addEntered(all, *scene);
  return all;
}

CodeQuestion makeQuestion(const std::wstring& file, bool project, const std::vector<Piece>& untrusted) {
  CodeQuestion question;
  question.file = file;
  question.project = project;
  for (const Piece& piece : untrusted) {
    const EnteredEffect& at = *piece.at;
    question.sites.push_back({at.scene->name, at.object->layer, at.object->start, at.object->end,
                              at.effect->name != nullptr ? at.effect->name : L"", codeStart(*piece.code)});
  }
  return question;
}

}  // namespace

void EditService::confirmEnteredCode(const std::wstring& path, const EnteredCode& entered, bool isProject) {
  // The trust list keeps code by the file's full path.
  const std::wstring file = System::FileName::getFullPath(path);
  std::vector<std::vector<Effect::ScriptEffect::ProjectCode>> held;
  std::vector<Piece> pieces, untrusted;
  held.reserve(entered.size());
  for (const EnteredEffect& at : entered) {
    const auto* script = dynamic_cast<const Effect::ScriptEffect*>(at.effect.get());
    if (script == nullptr) continue;
    held.push_back(script->getProjectCode());
    for (const auto& piece : held.back()) {
      pieces.push_back({&at, &piece.code});
      if (!project.trustedCode.contains(piece.code)) untrusted.push_back(pieces.back());
    }
  }
  if (untrusted.empty()) return;
  std::vector<std::string_view> codes;
  for (const Piece& piece : pieces) codes.push_back(*piece.code);
  const System::Digest digest = digestOfPieces(codes);

  Effect::TrustServices* trust = Effect::neighbours().trust;
  bool trusted = trust != nullptr && trust->isTrustedCode(file, digest);
  if (!trusted) {
    ProjectDialogs* dialogs = neighbours().dialogs;
    trusted = dialogs != nullptr && dialogs->confirmTrustCode(makeQuestion(file, isProject, untrusted));
    if (trusted && trust != nullptr) trust->trustCode(file, digest);
  }
  if (!trusted) {
    System::Log::infoW("Edit::EditService::confirmEnteredCode", L"code runs restricted : %s", file.c_str());
    return;
  }
  UpdateSection section = beginUpdate();
  for (const Piece& piece : pieces) project.trustedCode.add(*piece.code);
  section.objectListeners = true;
}

void EditService::confirmProjectCode(const std::wstring& opened) { confirmEnteredCode(opened, everyEffect(project), true); }

void EditService::keepTrustedCode(const std::wstring& saved) {
  Effect::TrustServices* trust = Effect::neighbours().trust;
  if (trust == nullptr) return;
  std::vector<std::string> pieces;
  for (const EnteredEffect& at : everyEffect(project)) {
    const auto* script = dynamic_cast<const Effect::ScriptEffect*>(at.effect.get());
    if (script == nullptr) continue;
    for (auto& piece : script->getProjectCode()) {
      // Code not trusted leaves the file one to ask about.
      if (!project.trustedCode.contains(piece.code)) return;
      pieces.push_back(std::move(piece.code));
    }
  }
  if (pieces.empty()) return;
  trust->trustCode(System::FileName::getFullPath(saved), digestOfPieces(std::vector<std::string_view>(pieces.begin(), pieces.end())));
}

}  // namespace Edit
