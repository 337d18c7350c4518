#pragma once

// The C interface's streams against the fake relay: the library runs for the
// whole suite, a fresh relay and a fresh login for every test.

#include <ov/servclient.h>

#include <gtest/gtest.h>

#include "fake_relay.h"

namespace sms {
namespace test {

class StreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(KelSms_Init(1, 0, 0), 0); }
    static void TearDownTestSuite() { EXPECT_EQ(KelSms_Cleanup(), 0); }

    void SetUp() override {
        ASSERT_NE(relay.start(), 0);
        address = relay.address();
        KelSmsLoginOpt opt{address.c_str(), "admin", "12345"};
        ASSERT_EQ(KelSms_Login(&opt, &loginHandle), 0);
    }
    void TearDown() override {
        KelSms_CloseHandle(loginHandle);
        relay.stop();
    }

    FakeRelay relay;
    std::string address;
    int32_t loginHandle = 0;
};

}  // namespace test
}  // namespace sms
