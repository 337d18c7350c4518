#pragma once

#include <cstddef>
#include <cstdint>

namespace dahua {

// The GBK message of a vendor error code (the 0x8000xxxx codes as signed
// values): its row of the table, or "大华未知错误！" for a code without a row.
// Lives for the process.
const char* DahuaErrorText(int32_t code);

// Throws ovnexception(-1, DahuaErrorText(code)) when the vendor's last error
// of this thread is not 0; returns quietly otherwise.
void RaiseLastDahuaError();

// The table's rows in lookup order, without its end mark.
std::size_t DahuaErrorRowCount();
int32_t DahuaErrorRowCode(std::size_t index);

}  // namespace dahua
