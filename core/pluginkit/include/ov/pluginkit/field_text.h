#pragma once

#include <cstddef>
#include <cstdint>

namespace OV {
namespace pluginkit {

// Copies a text into a fixed field of a vendor or caller record: at most
// size - 1 bytes and always a terminator, so a long text is cut instead of
// running into the next field. Texts for people are GBK, so the cut falls
// between two whole characters, never after a lone lead byte. The text ends
// at its terminator or after textSize bytes, whichever comes first: a record
// may fill its own field to the end without one. A null text copies as an
// empty one.
void CopyFieldText(char* field, std::size_t size, const char* text, std::size_t textSize = SIZE_MAX);

}  // namespace pluginkit
}  // namespace OV
