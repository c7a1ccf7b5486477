#include "system/file_name.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "system/exception.h"
#include "system/setup_problem.h"
#include "system/file.h"
#include "system/string_util.h"
#include "system/text.h"

namespace System::FileName {

namespace {

using Table = std::unordered_map<std::wstring, std::wstring>;

std::mutex g_tableMutex;
std::shared_ptr<const Table> g_table;
std::wstring g_installFolderForTesting;

constexpr const wchar_t* kSubFolders[] = {L"Plugin",   L"Script",  L"Default", L"Alias", L"Figure",
                                          L"Transition", L"Language", L"Backup",  L"Log"};

std::wstring installFolder() {
  if (!g_installFolderForTesting.empty()) return g_installFolderForTesting;
  std::string executable;
  if (!Platform::executablePath(executable))
    throw makeLastErrorException("GetModuleFileNameW", "System::FileName::initializeVariableList");
  const auto slash = executable.find_last_of('/');
  if (slash == std::string::npos)
    throw makeHresultException("PathCchRemoveFileSpec", "System::FileName::initializeVariableList",
                               Platform::E_INVALIDARG);
  return fromNativePath(executable.substr(0, slash == 0 ? 1 : slash));
}

// Why a folder could not be made, in words: a level of its path that is
// there but no folder (a file where the folder or one of its parents
// should be), else what the system said.
std::wstring whyNoFolder(const std::wstring& folder, std::uint32_t code) {
  for (std::wstring level = folder; !level.empty() && level != L"/"; level = getDirectory(level)) {
    if (!File::exists(level)) continue;
    if (!File::isDirectory(level)) return level + L" is not a folder.";
    break;
  }
  return toWide(getSystemMessage(hresultFromWin32(code)));
}

// Where the data folder is and what chose it, for the box of a folder
// that cannot be made in it.
std::wstring dataFolderNote(const std::wstring& folder, const std::wstring& appData, bool besideProgram) {
  std::wstring note = folder == appData ? L"This is the data folder of the program"
                                        : L"This folder is in the data folder of the program (" + appData + L")";
  if (besideProgram) return note + L", the \"data\" folder beside it.";
  return note + L", which XDG_DATA_HOME chooses ($XDG_DATA_HOME/tavren2), else HOME ($HOME/.local/share/tavren2).";
}

// The program cannot run without its data folders: one that cannot be made
// ends start-up, and its box names the folder, why, and where the data
// folder is chosen.
void makeFolder(const std::wstring& folder, const std::wstring& appData, bool besideProgram) {
  const std::uint32_t code = Platform::createDirectories(nativePath(folder));
  if (code == Platform::ERROR_SUCCESS || code == Platform::ERROR_ALREADY_EXISTS) return;
  throw makeSetupProblem("System::FileName::initializeVariableList",
                         toUtf8(L"A folder the program needs could not be made.\n\n" + folder + L"\n" +
                                whyNoFolder(folder, code) + L"\n" + dataFolderNote(folder, appData, besideProgram)));
}

std::shared_ptr<const Table> buildTable() {
  auto table = std::make_shared<Table>();
  const std::wstring install = installFolder();
  (*table)[L"%AppInstall%"] = install;
  std::wstring appData = install + L"/data";
  const bool besideProgram = File::isDirectory(appData);
  if (!besideProgram) appData = File::getSystemDirectory() + L"/tavren2";
  makeFolder(appData, appData, besideProgram);
  (*table)[L"%AppData%"] = appData;
  for (const wchar_t* name : kSubFolders) {
    const std::wstring folder = appData + L"/" + name;
    makeFolder(folder, appData, besideProgram);
    (*table)[std::wstring(L"%") + name + L"%"] = folder;
  }
  return table;
}

std::shared_ptr<const Table> table() {
  std::lock_guard lock(g_tableMutex);
  if (!g_table) g_table = buildTable();
  return g_table;
}

std::size_t fileNameStart(const std::wstring& path) {
  return static_cast<std::size_t>(std::find_if(path.rbegin(), path.rend(), isSeparator).base() - path.begin());
}

// Position of the file name's last ".", npos when it has none.
std::size_t extensionDot(const std::wstring& path) {
  const auto dot = path.find_last_of(L'.');
  return dot == std::wstring::npos || dot < fileNameStart(path) ? std::wstring::npos : dot;
}

std::wstring asciiLower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
  return out;
}

// The parts of a filter up to its terminating empty part.
std::vector<std::wstring_view> filterParts(std::wstring_view filter) {
  std::vector<std::wstring_view> parts;
  while (!filter.empty()) {
    const auto end = filter.find(L'\0');
    const std::wstring_view part = filter.substr(0, end);
    if (part.empty()) break;
    parts.push_back(part);
    if (end == std::wstring_view::npos) break;
    filter.remove_prefix(end + 1);
  }
  return parts;
}

// The lower-cased extensions of the "*." patterns of one pattern part,
// leaving out "*.*" and empty ones.
std::vector<std::wstring> patternExtensions(std::wstring_view patterns) {
  std::vector<std::wstring> out;
  for (const auto& pattern : splitWide(std::wstring(patterns), L';')) {
    if (pattern.size() <= 2 || pattern.compare(0, 2, L"*.") != 0 || pattern == L"*.*") continue;
    out.push_back(asciiLower(std::wstring_view(pattern).substr(2)));
  }
  return out;
}

std::wstring_view doubleNulView(const wchar_t* filter) {
  if (filter == nullptr) return {};
  const wchar_t* p = filter;
  while (*p != 0) {
    while (*p != 0) ++p;
    ++p;
  }
  return std::wstring_view(filter, static_cast<std::size_t>(p - filter));
}

}  // namespace

const DataFolder kDataFolders[10] = {
    {L"アプリケーションデータフォルダ", L"%AppData%"}, {L"スクリプトフォルダ", L"%Script%"},
    {L"プラグインフォルダ", L"%Plugin%"},             {L"図形ファイルフォルダ", L"%Figure%"},
    {L"遷移画像ファイルフォルダ", L"%Transition%"},   {L"エイリアスファイルフォルダ", L"%Alias%"},
    {L"初期値・プリセットフォルダ", L"%Default%"},    {L"バックアップファイルフォルダ", L"%Backup%"},
    {L"ログファイルフォルダ", L"%Log%"},              {L"言語ファイルフォルダ", L"%Language%"},
};

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::wstring trimSeparators(std::wstring folder) {
  while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
  if (folder.size() == 1 && isSeparator(folder.front())) folder = L"/";
  return folder;
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  std::wstring path = trimSeparators(folder);
  if (path != L"/") path += L'/';
  return path + name;
}

std::wstring toSlashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return path;
}

bool isAbsolutePath(const std::wstring& path) {
  if (!path.empty() && isSeparator(path.front())) return true;
  return path.size() >= 3 && path[1] == L':' && isSeparator(path[2]) &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

void expandVariable(std::wstring& path) {
  if (path.size() < 3 || path[0] != L'%') return;
  const auto close = path.find(L'%', 1);
  if (close == std::wstring::npos || close == 1) return;
  const std::wstring variable = path.substr(0, close + 1);
  const auto tablePtr = table();
  const auto it = tablePtr->find(variable);
  if (it == tablePtr->end()) return;
  replaceAll(path, variable, it->second);
}

void initializeVariableList() {
  std::lock_guard lock(g_tableMutex);
  g_table = buildTable();
}

void setInstallFolderForTesting(const std::wstring& folder) {
  std::lock_guard lock(g_tableMutex);
  g_installFolderForTesting = folder;
}

std::wstring getDirectory(const std::wstring& path) {
  const std::size_t start = fileNameStart(path);
  return start == 0 ? std::wstring() : path.substr(0, start - 1);
}

std::wstring getFileName(const std::wstring& path) { return path.substr(fileNameStart(path)); }

std::wstring getBaseName(const std::wstring& path) {
  const std::size_t start = fileNameStart(path);
  const std::size_t dot = extensionDot(path);
  return path.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
}

std::wstring getExtension(const std::wstring& path) {
  const std::size_t dot = extensionDot(path);
  return dot == std::wstring::npos ? std::wstring() : asciiLower(std::wstring_view(path).substr(dot + 1));
}

std::wstring getFullPath(const std::wstring& path) {
  std::wstring expanded = path;
  expandVariable(expanded);
  if (expanded.empty() || expanded.front() == L'/') return expanded;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(nativePath(expanded), error);
  return error ? expanded : fromNativePath(full.lexically_normal().string());
}

void formatTimestamp(const Platform::LocalTime& time, char (&out)[kTimestampSize]) {
  std::size_t at = 0;
  // At least the given digits; a negative or oversized field is clamped.
  const auto put = [&](int value, int digits, char after) {
    char reversed[12];
    int n = 0;
    for (unsigned v = value < 0 ? 0u : static_cast<unsigned>(value); v != 0 || n < digits; v /= 10)
      reversed[n++] = static_cast<char>('0' + v % 10);
    while (n > 0 && at + 1 < kTimestampSize) out[at++] = reversed[--n];
    if (after != '\0' && at + 1 < kTimestampSize) out[at++] = after;
  };
  put(time.year, 2, '-');
  put(time.month, 2, '-');
  put(time.day, 2, '_');
  put(time.hour, 2, '-');
  put(time.minute, 2, '-');
  put(time.second, 2, '-');
  put(time.millisecond, 3, '\0');
  out[at] = '\0';
}

std::wstring makeTimestamped(const std::wstring& folder, const std::wstring& base, const std::wstring& extension) {
  char stamp[kTimestampSize];
  formatTimestamp(Platform::localTime(), stamp);
  std::wstring path = joinPath(folder, base) + L"_" + std::wstring(stamp, stamp + std::char_traits<char>::length(stamp)) +
                      L"." + extension;
  expandVariable(path);
  return path;
}

std::vector<std::wstring> getFilterExtensions(std::wstring_view filter) {
  std::vector<std::wstring> out;
  const auto parts = filterParts(filter);
  for (std::size_t i = 1; i < parts.size(); i += 2)
    for (auto& extension : patternExtensions(parts[i])) out.push_back(std::move(extension));
  return out;
}

int findFilterIndex(std::wstring_view filter, const std::wstring& fileName) {
  const std::wstring extension = getExtension(fileName);
  const auto parts = filterParts(filter);
  for (std::size_t i = 1; i < parts.size(); i += 2) {
    const auto extensions = patternExtensions(parts[i]);
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
      return static_cast<int>(i / 2 + 1);
  }
  return 0;
}

std::wstring getFilterDefaultExtension(std::wstring_view filter, int index) {
  const auto parts = filterParts(filter);
  const std::size_t i = static_cast<std::size_t>(index <= 0 ? 0 : index - 1) * 2 + 1;
  if (index < 0 || i >= parts.size()) return {};
  const auto extensions = patternExtensions(parts[i]);
  return extensions.empty() ? std::wstring() : extensions.front();
}

std::vector<std::wstring> getFilterExtensions(const wchar_t* filter) {
  return getFilterExtensions(doubleNulView(filter));
}
int findFilterIndex(const wchar_t* filter, const std::wstring& fileName) {
  return findFilterIndex(doubleNulView(filter), fileName);
}
std::wstring getFilterDefaultExtension(const wchar_t* filter, int index) {
  return getFilterDefaultExtension(doubleNulView(filter), index);
}

}  // namespace System::FileName
