#include <ov/pluginkit/field_text.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// GBK "门口" repeated: 16 characters are 32 bytes, one more than a 32-byte
// field keeps beside its terminator.
std::string Gate(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) {
        text += i % 2 == 0 ? "\xc3\xc5" : "\xbf\xda";
    }
    return text;
}

TEST(FieldTextTest, ALongTextIsCutBetweenWholeCharactersAndAlwaysEnds) {
    struct Case {
        std::string text;
        std::size_t textSize;  // bytes of text that may be read
        std::string kept;
    } cases[] = {
        {"Camera 2", SIZE_MAX, "Camera 2"},
        {std::string(40, 'N'), SIZE_MAX, std::string(31, 'N')},
        {Gate(16), SIZE_MAX, Gate(15)},                // the 16th would lose its trail byte
        {Gate(16), 32, Gate(15)},                      // a field filled to its end, no terminator
        {"A" + Gate(16), SIZE_MAX, "A" + Gate(15)},    // pairs counted from the start
        {"AB" + Gate(16), SIZE_MAX, "AB" + Gate(14)},  // 2 + 28 bytes; one more pair needs 32
        {Gate(3).substr(0, 5), SIZE_MAX, Gate(2)},     // a text that itself ends in a lone lead byte
        // a four-byte GB18030 character (second byte a digit) stays whole
        {"xyz\x81\x30\x81\x30" + std::string(30, 'y'), SIZE_MAX, "xyz\x81\x30\x81\x30" + std::string(24, 'y')},
        {std::string(29, 'x') + "\x81\x30\x81\x30", SIZE_MAX, std::string(29, 'x')},
    };
    for (const Case& c : cases) {
        char field[32];
        std::memset(field, 'Z', sizeof field);
        OV::pluginkit::CopyFieldText(field, sizeof field, c.text.data(), c.textSize);
        ASSERT_NE(nullptr, std::memchr(field, 0, sizeof field)) << c.text;
        EXPECT_EQ(c.kept, std::string(field)) << c.text;
    }
}

TEST(FieldTextTest, NullAndEmptyFields) {
    char field[4] = {'a', 'b', 'c', 'd'};
    OV::pluginkit::CopyFieldText(field, sizeof field, nullptr);
    EXPECT_EQ('\0', field[0]);
    field[0] = 'q';
    OV::pluginkit::CopyFieldText(field, 0, "x");
    EXPECT_EQ('q', field[0]) << "a field without room is left alone";
}

}  // namespace
