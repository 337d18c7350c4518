#pragma once

// Texts meant for people travel as GBK; sources are UTF-8. These convert at the
// point where a text is produced or shown. Bytes that do not convert are
// replaced by '?' so a message is never lost as a whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace ovtext {

std::string utf8ToGbk(std::string_view utf8);
std::string gbkToUtf8(std::string_view gbk);

// Length of the longest start of a GBK text, at most maxBytes long, that ends
// between two whole characters: where a text is cut to fit a field, so that
// no lone lead byte is left at its end. A character the text itself breaks
// off at its end is left out as well.
std::size_t gbkWholePrefix(std::string_view gbk, std::size_t maxBytes);

}  // namespace ovtext
