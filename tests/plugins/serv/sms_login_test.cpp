// The key under which server logins are shared.
#include <string>

#include <gtest/gtest.h>

#include "sms_login.h"

namespace {

// One address, user and password and the key they must give.
struct KeyCase {
    const char* addr;
    const char* user;
    const char* passw;
    const char* key;
};

TEST(LoginKey, NamesHostPortUserAndPassword) {
    // A bare host gets the port 6888; the part after the last ":" is the port, so "a:b:c" keeps
    // its form; null fields give empty parts; each "#" and "\" in user or password gets a
    // backslash, so "a\" and "#c" give "a\\" and "\#c".
    const KeyCase cases[] = {
        {"10.0.0.5", "admin", "12345", "10.0.0.5:6888#admin#12345"},
        {"10.0.0.5:6888", "admin", "12345", "10.0.0.5:6888#admin#12345"},
        {"10.0.0.5:7000", "admin", "12345", "10.0.0.5:7000#admin#12345"},
        {"fe80::1:7000", "admin", "12345", "fe80::1:7000#admin#12345"},  // split at the last ":"
        {"a:b:c", "u", "p", "a:b:c#u#p"},
        {nullptr, nullptr, nullptr, ":6888##"},
        {"h", "a#b", "c", "h:6888#a\\#b#c"},
        {"h", "a", "b#c", "h:6888#a#b\\#c"},
        {"h", "a\\", "#c", "h:6888#a\\\\#\\#c"},
    };
    for (const KeyCase& c : cases) {
        // The failure names the address, or "null" where it is nullptr.
        EXPECT_EQ(c.key, sms::LoginKey(c.addr, c.user, c.passw)) << (c.addr ? c.addr : "null");
    }
}

TEST(LoginKey, CredentialsThatOnlyJoinAlikeNeverShareAKey) {
    // unescaped, each pair would give the same text
    EXPECT_NE(sms::LoginKey("h", "a#b", "c"), sms::LoginKey("h", "a", "b#c"));
    // Escaping "\" too keeps these apart: the first gives "a\\#\#c", the second "a\\\##c".
    EXPECT_NE(sms::LoginKey("h", "a\\", "#c"), sms::LoginKey("h", "a\\#", "c"));
    // A bare host and the same host with ":6888" give one key, so they share a login.
    EXPECT_EQ(sms::LoginKey("10.0.0.5", "u", "p"), sms::LoginKey("10.0.0.5:6888", "u", "p"));
}

}  // namespace
