#pragma once
// The program's version as it is shown to the user (crash box, version
// box), and its web site. It is defined once, by the build (the project's VERSION in
// CMakeLists.txt), so no text in the code can drift from the release.
namespace System {

// "major.minor.patch", for example L"0.1.0".
const wchar_t* programVersion();

// The maker's web site, which the "その他" menu opens. No address has been
// published; this reserved placeholder is the one place to set it.
inline constexpr const wchar_t* kProgramWebSite = L"https://tavren.example/montax2/";

}  // namespace System
