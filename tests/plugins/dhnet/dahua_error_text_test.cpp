/*
 * Checks the GBK texts given for the recorder's error codes: chosen codes against exact texts,
 * then every code of the listed runs against the row table in order, then the exception raised
 * from the SDK's last error. Texts are turned into UTF-8 before being compared. The last test
 * needs CLIENT_Init and a simulator reset before its logins. It uses an injected login failure
 * that carries no error code to show that raising then throws nothing.
 */
#include "dahua_error_text.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include <dhnetsdk/dhnet_sdk.h>
#include <dhnetsdk/dhsim_control.h>
#include <ov/ovnexception.h>
#include <ov/text/gbk.h>

namespace {

using namespace dahua;

// Texts come back in GBK; converting them lets the UTF-8 literals below be compared directly.
std::string utf8(const char* gbk) {
    return ovtext::gbkToUtf8(gbk);
}

TEST(DahuaErrorTextTest, TellingRowsTheDefaultAndTheLeadingSpace) {
    struct Row {
        uint32_t code;
        const char* text;
    };
    const Row rows[] = {
        {0, "没有错误"},
        {0xFFFFFFFFu, "未知错误"},
        {0x80000001u, "Windows系统出错"},
        {0x80000002u, " 网络错误"},
        {0x80000004u, "句柄无效"},
        {0x80000005u, "打开通道失败"},
        {0x80000007u, "用户参数不合法"},
        {0x80000008u, "SDK初始化出错"},
        {0x80000017u, "当前SDK未支持该功能"},
        {0x80000018u, "查询不到录象"},
        {0x80000019u, "无操作权限"},
        {0x80000024u, "获取网络配置失败"},
        {0x80000025u, "获取通道名称失败"},
        {0x80000040u, "修改设备时间失败"},
        {0x8000007Cu, "Render库暂停播放出错"},
        {0x8000018Du, "当前操作超时"},
        {0x8000018Fu, "设备ID不存在"},
        {0x80000190u, "不支持当前操作"},
        {0x80000196u, "请求喊话失败"},
        {0x80000197u, "设备不支持此F6接口调用"},
        // in the gaps between the runs, and beyond them
        {0x80000034u, "大华未知错误！"},
        {0x80000036u, "大华未知错误！"},
        {0x80000198u, "大华未知错误！"},
        {0x80000000u, "大华未知错误！"},
        {1u, "大华未知错误！"},
    };
    for (const Row& r : rows) {
        // Codes are written unsigned and passed as int32_t, so 0xFFFFFFFF arrives as -1 and the
        // 0x8000xxxx codes as negative numbers.
        EXPECT_EQ(r.text, utf8(DahuaErrorText(int32_t(r.code)))) << std::hex << r.code;
    }
}

TEST(DahuaErrorTextTest, EveryCodeOfTheRunsHasItsOwnRowInOrder) {
    const struct {
        uint32_t first;
        uint32_t last;
    } runs[] = {{0x80000001u, 0x80000033u}, {0x80000037u, 0x80000056u}, {0x80000064u, 0x8000006Eu},
                {0x80000078u, 0x8000007Fu}, {0x8000008Cu, 0x80000097u}, {0x8000012Cu, 0x80000167u},
                {0x80000170u, 0x80000190u}, {0x80000196u, 0x80000197u}};
    // Rows 0 and 1 hold codes 0 and -1; the runs add 51 + 32 + 11 + 8 + 12 + 60 + 33 + 2 = 209
    // codes in rows 2 to 210, so the count is 211.
    ASSERT_EQ(211u, DahuaErrorRowCount());  // 212 with the end mark
    EXPECT_EQ(0, DahuaErrorRowCode(0));
    EXPECT_EQ(-1, DahuaErrorRowCode(1));
    std::size_t row = 2;
    std::set<std::string> texts;
    for (const auto& run : runs) {
        for (uint32_t code = run.first; code <= run.last; ++code, ++row) {
            ASSERT_EQ(int32_t(code), DahuaErrorRowCode(row));
            const std::string text = utf8(DahuaErrorText(int32_t(code)));
            EXPECT_NE("大华未知错误！", text) << std::hex << code;
            // A text of spaces only would slip past the default-text check, so each must also hold
            // some other character.
            EXPECT_NE(std::string::npos, text.find_first_not_of(' '));
            texts.insert(text);
        }
    }
    EXPECT_EQ(211u, row);
    // one text per code: none stands for two (only the telling rows repeat nothing)
    EXPECT_EQ(209u, texts.size());
}

TEST(DahuaErrorTextTest, RaisingTheLastErrorThrowsOnlyForACode) {
    ASSERT_NE(0, CLIENT_Init(nullptr, nullptr));
    DhSim_Reset();
    DhDeviceInfo info = {};
    int32_t error = 0;
    // A failure injected with 0 leaves no last error, so raising throws nothing; the login to an
    // unknown host sets a code, and the exception carries -1 with that code's text, leading space
    // included.
    DhSim_FailNext("CLIENT_Login", 0);
    EXPECT_EQ(0, CLIENT_Login("h", 1, "u", "p", &info, &error));
    EXPECT_NO_THROW(dahua::RaiseLastDahuaError());
    EXPECT_EQ(0, CLIENT_Login("nowhere", 1, "u", "p", &info, &error));
    try {
        dahua::RaiseLastDahuaError();
        ADD_FAILURE() << "nothing thrown";
    } catch (const OV::ovnexception& e) {
        EXPECT_EQ(-1, e.code());
        EXPECT_EQ(" 网络错误", utf8(e.message()));
    }
}

}  // namespace
