// The C interface's records look the same to C and to C++ programs. This unit
// also includes the device layer's records beside the client's header, as the
// management-server plug-in does: the shared records must be one definition.

#include <ov/servclient.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <ov/ovsms_records.h>

#include "c_layout_fields.h"

namespace {

// Offsets that follow from the field sizes alone, whatever the platform.
static_assert(offsetof(OvSmsFindData, size) == 12 * sizeof(int32_t), "twelve int32 time fields, then the size");
static_assert(offsetof(OvSmsDBInfo, port) == 512, "address text of 512 bytes");
static_assert(offsetof(OvSmsDBInfo, dbname) == 514, "port of 2 bytes");
static_assert(offsetof(OvSmsDBInfo, user) == 642 && offsetof(OvSmsDBInfo, passw) == 770, "texts of 128 bytes");
static_assert(sizeof(OvWindowHandle) == sizeof(void*), "the window handle is pointer-sized");
static_assert(std::is_same<OvWindowHandle, OV::WindowHandle>::value, "one window handle for C and C++");

struct Entry {
    std::string name;
    std::size_t value;
};

#define OV_CXX_SIZE_OF(T) Entry{"sizeof(" #T ")", sizeof(T)},
#define OV_CXX_OFFSET_OF(T, f) Entry{"offsetof(" #T ", " #f ")", offsetof(T, f)},

TEST(CLayout, CAndCxxCompilersAgreeOnEveryRecord) {
    const std::vector<Entry> cxx = {OV_C_LAYOUT(OV_CXX_SIZE_OF, OV_CXX_OFFSET_OF)};
    ASSERT_EQ(ovCLayoutCount, cxx.size());
    for (std::size_t i = 0; i < cxx.size(); ++i) {
        EXPECT_EQ(ovCLayout[i], cxx[i].value) << cxx[i].name;
    }
}

}  // namespace
