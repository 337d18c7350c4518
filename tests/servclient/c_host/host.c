/*
 * A C application of the client library and the logger, built outside the
 * tree against an installed one. It logs in to the server named on the
 * command line, prints the database information and every recording of one
 * channel, and logs what it did; the driver checks the lines against what the
 * simulated server was told to answer. Exit code 0 when every call succeeded.
 *
 *   host <server address> <user> <password>
 */

#ifdef __cplusplus
#error "this program must be compiled as C"
#endif

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <ov/runlog.h>
#include <ov/servclient.h>

/* Compile-time checks a C99 compiler can make: the layouts the C++ side has. */
typedef char db_port_after_512_bytes[offsetof(OvSmsDBInfo, port) == 512 ? 1 : -1];
typedef char size_after_twelve_fields[offsetof(OvSmsFindData, size) == 48 ? 1 : -1];
typedef char window_is_pointer_sized[sizeof(OvWindowHandle) == sizeof(void*) ? 1 : -1];

static int fail(const char* what, int32_t code) {
    fprintf(stderr, "c host: %s failed: %d\n", what, (int)code);
    OVLogError("c host: %s failed: %d", what, (int)code);
    return 1;
}

static int run(const char* address, const char* user, const char* passw) {
    KelSmsLoginOpt login = {0};
    KelSmsFindByIdOpt find = {0};
    OvSmsDBInfo info;
    OvSmsFindData found;
    int32_t loginHandle = 0;
    int32_t search = 0;
    int32_t rc;
    int count = 0;

    login.addr = address;
    login.user = user;
    login.passw = passw;
    rc = KelSms_Login(&login, &loginHandle);
    if (rc != 0) {
        return fail("KelSms_Login", rc);
    }
    printf("login handle %d\n", (int)loginHandle);

    memset(&info, 0, sizeof info);
    rc = KelSms_GetDB(loginHandle, &info);
    if (rc != 0) {
        return fail("KelSms_GetDB", rc);
    }
    printf("db %s:%u %s %s %s\n", info.addr, (unsigned)info.port, info.dbname, info.user, info.passw);

    find.login = loginHandle;
    find.id = "chan-1";
    find.startYear = 2026, find.startMonth = 1, find.startDay = 1;
    find.endYear = 2026, find.endMonth = 12, find.endDay = 31, find.endHour = 23;
    rc = KelSms_Find_Rcd_ByID(&find, &search);
    if (rc != 0) {
        return fail("KelSms_Find_Rcd_ByID", rc);
    }
    memset(&found, 0, sizeof found);
    while (KelSms_Find_Next(search, &found) == 0) {
        printf("record %04d-%02d-%02d %02d:%02d:%02d %04d-%02d-%02d %02d:%02d:%02d %lld\n", (int)found.startYear,
               (int)found.startMonth, (int)found.startDay, (int)found.startHour, (int)found.startMinute,
               (int)found.startSecond, (int)found.endYear, (int)found.endMonth, (int)found.endDay, (int)found.endHour,
               (int)found.endMinute, (int)found.endSecond, (long long)found.size);
        ++count;
    }
    OVLogInfo("c host: %d recording(s) of %s", count, find.id);

    if (KelSms_Find_Close(search) != 0 || KelSms_Find_Next(search, &found) != -1) {
        return fail("closing the search", -1);
    }
    if (KelSms_Logout(loginHandle) != 0) {
        return fail("KelSms_Logout", -1);
    }
    return 0;
}

int main(int argc, char** argv) {
    int result;
    if (argc != 4) {
        fprintf(stderr, "usage: host <server address> <user> <password>\n");
        return 2;
    }
    if (KelSms_Init(1, 0, 0) != 0) {
        return fail("KelSms_Init", -1);
    }
    result = run(argv[1], argv[2], argv[3]);
    if (KelSms_Cleanup() != 0) {
        return fail("KelSms_Cleanup", -1);
    }
    printf("done\n");
    fflush(stdout);
    return result;
}
