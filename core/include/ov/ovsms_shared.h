#pragma once

/*
 * The records that the management-server client's C interface shares with
 * the device layer: search results, database information and stream state go
 * to C applications through KelSms_* and to C++ hosts through the plug-ins'
 * server-style operations, which copy them field by field. This header is
 * valid C (C99 on) and C++ and gives both the same layout, so it holds fixed
 * width fields only and nothing of C++.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A window to draw into: pointer-sized and carrying an X11 window id, 0 for
 * none. The C spelling of OV::WindowHandle, which is the same type.
 */
typedef uintptr_t OvWindowHandle;

/* One result of a record search. */
typedef struct OvSmsFindData {
    int32_t startYear, startMonth, startDay, startHour, startMinute, startSecond;
    int32_t endYear, endMonth, endDay, endHour, endMinute, endSecond;
    int64_t size; /* bytes */
} OvSmsFindData;

/* Database connection data; texts include their terminating zero. */
typedef struct OvSmsDBInfo {
    char addr[512];
    uint16_t port;
    char dbname[128];
    char user[128];
    char passw[128];
} OvSmsDBInfo;

typedef struct OvSmsRealStreamState {
    int32_t rate;  /* bytes received during the last second */
    int64_t total; /* bytes received in all */
} OvSmsRealStreamState;

#ifdef __cplusplus
}
#endif
