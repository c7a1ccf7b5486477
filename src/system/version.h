#pragma once
// The program's version as it is shown to the user (crash box, version
// box). It is defined once, by the build (the project's VERSION in
// CMakeLists.txt), so no text in the code can drift from the release.
namespace System {

// "major.minor.patch", for example L"0.1.0".
const wchar_t* programVersion();

}  // namespace System
