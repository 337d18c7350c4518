/*
 * OV_C_LAYOUT is an X-macro: the caller supplies SIZE(T) and FIELD(T, f), and the list expands to
 * one entry per mention in a fixed order. Each record contributes its sizeof first and then the
 * offsets of the fields named after it, so the list yields 86 entries: 19 sizes and 67 offsets.
 * Both units must expand this same list, because the C++ test pairs the two results by position
 * alone. An extra, missing or reordered entry in one expansion shifts every later comparison. The
 * extern "C" block gives both units one unmangled name for the C array.
 */
#pragma once

/*
 * Every record of the C interface, field by field, as one list that a C and
 * a C++ translation unit both expand: the C one (c_layout_view.c) publishes
 * what its compiler makes of <ov/servclient.h>, and c_layout_test.cpp
 * compares that with the C++ compiler's view of the same header. A record
 * added to the interface joins here.
 */

#include <stddef.h>

/* clang-format off */
#define OV_C_LAYOUT(SIZE, FIELD)                                                                          \
    SIZE(OvWindowHandle)                                                                                  \
    SIZE(OvSmsFindData)                                                                                   \
    FIELD(OvSmsFindData, startYear) FIELD(OvSmsFindData, startSecond) FIELD(OvSmsFindData, endYear)       \
    FIELD(OvSmsFindData, endSecond) FIELD(OvSmsFindData, size)                                            \
    SIZE(OvSmsDBInfo)                                                                                     \
    FIELD(OvSmsDBInfo, addr) FIELD(OvSmsDBInfo, port) FIELD(OvSmsDBInfo, dbname) FIELD(OvSmsDBInfo, user) \
    FIELD(OvSmsDBInfo, passw)                                                                             \
    SIZE(OvSmsRealStreamState)                                                                            \
    FIELD(OvSmsRealStreamState, rate) FIELD(OvSmsRealStreamState, total)                                  \
    SIZE(KelSmsLoginOpt)                                                                                  \
    FIELD(KelSmsLoginOpt, addr) FIELD(KelSmsLoginOpt, user) FIELD(KelSmsLoginOpt, passw)                  \
    SIZE(KelSmsFindOpt)                                                                                   \
    FIELD(KelSmsFindOpt, login) FIELD(KelSmsFindOpt, type) FIELD(KelSmsFindOpt, chan)                     \
    FIELD(KelSmsFindOpt, startYear) FIELD(KelSmsFindOpt, endSecond)                                       \
    SIZE(KelSmsFindByIdOpt)                                                                               \
    FIELD(KelSmsFindByIdOpt, login) FIELD(KelSmsFindByIdOpt, id) FIELD(KelSmsFindByIdOpt, startYear)      \
    FIELD(KelSmsFindByIdOpt, endSecond)                                                                   \
    SIZE(KelSmsPtzOpt)                                                                                    \
    FIELD(KelSmsPtzOpt, login) FIELD(KelSmsPtzOpt, type) FIELD(KelSmsPtzOpt, chan) FIELD(KelSmsPtzOpt, cmd) \
    FIELD(KelSmsPtzOpt, param)                                                                            \
    SIZE(KelSmsPtzByIdOpt)                                                                                \
    FIELD(KelSmsPtzByIdOpt, id) FIELD(KelSmsPtzByIdOpt, cmd) FIELD(KelSmsPtzByIdOpt, param)               \
    SIZE(RealData)                                                                                        \
    FIELD(RealData, handle) FIELD(RealData, streamType) FIELD(RealData, data) FIELD(RealData, len)        \
    FIELD(RealData, pts) FIELD(RealData, user)                                                            \
    SIZE(KelSmsRealStreamOpt)                                                                             \
    FIELD(KelSmsRealStreamOpt, chan) FIELD(KelSmsRealStreamOpt, mode) FIELD(KelSmsRealStreamOpt, callback) \
    FIELD(KelSmsRealStreamOpt, userData)                                                                  \
    SIZE(KelSmsRealStreamByIdOpt)                                                                         \
    FIELD(KelSmsRealStreamByIdOpt, id) FIELD(KelSmsRealStreamByIdOpt, mode)                               \
    FIELD(KelSmsRealStreamByIdOpt, callback) FIELD(KelSmsRealStreamByIdOpt, userData)                     \
    SIZE(KelSmsRealPlayOpt)                                                                               \
    FIELD(KelSmsRealPlayOpt, chan) FIELD(KelSmsRealPlayOpt, mode) FIELD(KelSmsRealPlayOpt, wnd)           \
    SIZE(KelSmsRealPlayByIdOpt)                                                                           \
    FIELD(KelSmsRealPlayByIdOpt, id) FIELD(KelSmsRealPlayByIdOpt, mode) FIELD(KelSmsRealPlayByIdOpt, wnd) \
    SIZE(KelSmsFileOpt)                                                                                   \
    FIELD(KelSmsFileOpt, stream) FIELD(KelSmsFileOpt, path)                                               \
    SIZE(KEL_PLAY_BACK_BY_ALL)                                                                            \
    FIELD(KEL_PLAY_BACK_BY_ALL, chan) FIELD(KEL_PLAY_BACK_BY_ALL, wnd)                                    \
    FIELD(KEL_PLAY_BACK_BY_ALL, startYear) FIELD(KEL_PLAY_BACK_BY_ALL, endSecond)                         \
    SIZE(KEL_PLAY_BACK_BY_ID)                                                                             \
    FIELD(KEL_PLAY_BACK_BY_ID, id) FIELD(KEL_PLAY_BACK_BY_ID, wnd) FIELD(KEL_PLAY_BACK_BY_ID, startYear)  \
    FIELD(KEL_PLAY_BACK_BY_ID, endSecond)                                                                 \
    SIZE(KelSmsPlayBackSpeed)                                                                             \
    FIELD(KelSmsPlayBackSpeed, playback) FIELD(KelSmsPlayBackSpeed, speed)                                \
    SIZE(KelSmsPlayBackTime)                                                                              \
    FIELD(KelSmsPlayBackTime, playback) FIELD(KelSmsPlayBackTime, year) FIELD(KelSmsPlayBackTime, second)
/* clang-format on */

#ifdef __cplusplus
extern "C" {
#endif

/* The C compiler's sizes and offsets, in the order of OV_C_LAYOUT. */
extern const size_t ovCLayout[];
/* The C++ unit sees the array only with an unknown bound, so it cannot take sizeof of it. The C
   unit therefore publishes the length separately, and the test compares that length with its own
   entry count before it indexes the array. */
extern const size_t ovCLayoutCount;

#ifdef __cplusplus
}
#endif
