#pragma once
// What a drag of files shows over the windows that make objects or scenes
// of them (the timeline, the preview, the scene list). A file of a kind
// that nothing reads is taken all the same, with a hint that says so: its
// drop is what names the file and tells why it cannot be used, which a
// refused drag would never tell.
#include <string>

namespace Component {

// Whether the file can become an object by its kind: an object alias, or
// a kind the effect registry turns into an object (a text, a figure, a
// model, an extension the input plugins list).
bool isObjectFile(const std::wstring& file);

// The hint over a file that nothing reads (Message table).
inline constexpr const wchar_t* kUnsupportedFileHint = L"このファイルには対応していません";

}  // namespace Component
