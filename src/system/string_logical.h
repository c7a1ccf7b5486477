#pragma once
// Comparison of texts as the user reads them in sorted lists.
#include <string_view>

namespace System {

// Below, equal or above zero: ignores case, the width of Latin letters and
// digits, the difference of katakana and hiragana, and symbols; runs of
// digits compare as numbers.
int compareStringLogical(std::wstring_view a, std::wstring_view b);

}  // namespace System
