#pragma once

#include <string_view>

namespace platform::store {

// Table, column and file names of the Windows stores match ignoring the case of Latin letters;
// other characters (Chinese names included) must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Orders texts the way the filters compare them: Latin letters folded to lower case, then bytes.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform::store
