#pragma once

#include <cstddef>

namespace hik {

// Copies a text into a fixed field of a vendor or caller record: at most
// size - 1 bytes and always a terminator, so a long text is cut instead of
// running into the next field. A null text copies as an empty one.
void CopyFieldText(char* field, std::size_t size, const char* text);

}  // namespace hik
