/*
 * Copies text into fixed-size record fields, cut to fit.
 */
#include "field_text.h"

#include <cstring>

namespace hik {

void CopyFieldText(char* field, std::size_t size, const char* text) {
    if (size == 0) {
        return;
    }
    // strnlen stops at size - 1: with size 4, "hello" copies "hel" and then the terminator.
    const std::size_t length = text == nullptr ? 0 : strnlen(text, size - 1);
    if (length > 0) {
        std::memcpy(field, text, length);
    }
    field[length] = '\0';
}

}  // namespace hik
