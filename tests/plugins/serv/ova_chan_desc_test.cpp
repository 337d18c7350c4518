// The JSON channel descriptions of "ova".
#include <string>

#include <gtest/gtest.h>

#include "ova_chan_desc.h"

namespace {

TEST(OvaChanDesc, ReadsTheFiveTexts) {
    const auto desc = sms::ParseOvaChanDesc(
        "/* a recorder */ {\"id\":\"1\",\"addr\":\"127.0.0.1:8000\",\"type\":\"hik\",\"user\":\"admin\","
        "\"passw\":\"12345\",\"extra\":7}");
    ASSERT_TRUE(desc);
    EXPECT_EQ("1", desc->id);
    EXPECT_EQ("127.0.0.1:8000", desc->addr);
    EXPECT_EQ("hik", desc->type);
    EXPECT_EQ("admin", desc->user);
    EXPECT_EQ("12345", desc->passw);
}

TEST(OvaChanDesc, RefusesWhatIsNoDescription) {
    const char* const refused[] = {
        nullptr,
        "",
        "not json",
        "[\"1\"]",
        "{\"id\":\"1\",\"addr\":\"a\",\"type\":\"hik\",\"user\":\"u\"",                  // cut off
        "{\"addr\":\"a\",\"type\":\"hik\",\"user\":\"u\",\"passw\":\"p\"}",              // no id
        "{\"id\":\"1\",\"type\":\"hik\",\"user\":\"u\",\"passw\":\"p\"}",                // no addr
        "{\"id\":\"1\",\"addr\":\"a\",\"user\":\"u\",\"passw\":\"p\"}",                  // no type
        "{\"id\":\"1\",\"addr\":\"a\",\"type\":\"hik\",\"passw\":\"p\"}",                // no user
        "{\"id\":\"1\",\"addr\":\"a\",\"type\":\"hik\",\"user\":\"u\"}",                 // no passw
        "{\"id\":1,\"addr\":\"a\",\"type\":\"hik\",\"user\":\"u\",\"passw\":\"p\"}",     // a number
        "{\"id\":\"1\",\"addr\":null,\"type\":\"hik\",\"user\":\"u\",\"passw\":\"p\"}",  // null
        "{\"id\":\"1\",\"addr\":\"a\",\"type\":[],\"user\":\"u\",\"passw\":\"p\"}",      // an array
    };
    for (const char* text : refused) {
        EXPECT_FALSE(sms::ParseOvaChanDesc(text)) << (text ? text : "null");
    }
}

}  // namespace
