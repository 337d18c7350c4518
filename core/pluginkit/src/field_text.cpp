#include <ov/pluginkit/field_text.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include <ov/text/gbk.h>

namespace OV {
namespace pluginkit {

void CopyFieldText(char* field, std::size_t size, const char* text, std::size_t textSize) {
    if (size == 0) {
        return;
    }
    // one byte past what fits, so that the cut can tell a whole last
    // character from one the field would split
    const std::size_t read = text == nullptr ? 0 : strnlen(text, std::min(textSize, size));
    const std::size_t length = ovtext::gbkWholePrefix(std::string_view(text == nullptr ? "" : text, read), size - 1);
    if (length > 0) {
        std::memcpy(field, text, length);
    }
    field[length] = '\0';
}

}  // namespace pluginkit
}  // namespace OV
