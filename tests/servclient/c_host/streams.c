/*
 * Every one of the 29 exports from a C program built against the installed
 * tree, run against the fake relay: streams, displayed streams without a
 * window, playbacks, searches, commands and handles. Each result is checked
 * here; exit code 0 and "all 29 exports" when all were as expected.
 *
 *   streams <server address>
 */

#ifdef __cplusplus
#error "this program must be compiled as C"
#endif

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <ov/servclient.h>

/* Guards framesOf, badFrames and handles, which onFrame updates while the main thread polls them. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
/* Frames received per stream, indexed by slot: 0 for the stream opened by address, 1 for the one
   opened by id. */
static int framesOf[2];
static int badFrames;
static int failures;

/* Counts a mismatch and carries on, so one run reports every failing export instead of stopping at
   the first. */
static void expect(const char* what, int32_t got, int32_t want) {
    if (got != want) {
        fprintf(stderr, "streams: %s gave %d, want %d\n", what, (int)got, (int)want);
        ++failures;
    }
}

/* user points to the slot of its stream; the handle must be set already */
static int32_t handles[2];
/* A zero handle means streams() has not stored it yet, so early frames are not held against the
   handle check. Every frame must have stream type 99, length 2000 and 8 as its second byte;
   anything else adds to badFrames. */
static void onFrame(RealData* d) {
    int slot = *(int*)d->user;
    pthread_mutex_lock(&lock);
    if (d->handle != handles[slot] && handles[slot] != 0) {
        ++badFrames;
    }
    if (d->streamType != 99 || d->len != 2000 || d->data[1] != 8) {
        ++badFrames;
    }
    ++framesOf[slot];
    pthread_mutex_unlock(&lock);
}

static int framesNow(int slot) {
    int n;
    pthread_mutex_lock(&lock);
    n = framesOf[slot];
    pthread_mutex_unlock(&lock);
    return n;
}

static void pause10ms(void) {
    /* 10 000 000 ns is 10 ms; an early wake-up only shortens one poll. */
    struct timespec t = {0, 10 * 1000 * 1000};
    nanosleep(&t, NULL);
}

static void streams(int32_t login) {
    /* Static, so the addresses passed as user data stay valid outside this call. */
    static int slots[2] = {0, 1};
    KelSmsRealStreamOpt raw = {0};
    KelSmsRealStreamByIdOpt rawById = {0};
    KelSmsRealPlayOpt shown = {0};
    KelSmsRealPlayByIdOpt shownById = {0};
    KelSmsFileOpt file = {0};
    OvSmsRealStreamState state = {0, 0};
    int32_t s0 = 0, s1 = 0, d0 = 0, d1 = 0;
    int i;

    raw.login = login, raw.type = "hik", raw.addr = "10.0.0.1", raw.user = "admin", raw.passw = "12345";
    raw.chan = "1", raw.callback = onFrame, raw.userData = &slots[0];
    expect("KelSms_GetrealStream", KelSms_GetrealStream(&raw, &s0), 0);
    rawById.login = login, rawById.id = "cam-1", rawById.callback = onFrame, rawById.userData = &slots[1];
    expect("KelSms_GetrealStreamByID", KelSms_GetrealStreamByID(&rawById, &s1), 0);
    /* The handles are stored only after both streams have started, under the lock that onFrame
       reads them with. */
    pthread_mutex_lock(&lock);
    handles[0] = s0, handles[1] = s1;
    pthread_mutex_unlock(&lock);
    /* Waits up to 1000 × 10 ms, about ten seconds, for at least three frames on each stream. */
    for (i = 0; i < 1000 && (framesNow(0) < 3 || framesNow(1) < 3); ++i) {
        pause10ms();
    }
    /* A condition is compared with 1, so a false one is reported as "gave 0, want 1". */
    expect("frames of both raw streams", framesNow(0) >= 3 && framesNow(1) >= 3, 1);
    expect("frames as the server sent them", badFrames, 0);
    expect("KelSms_GetrealStreamSpeed", KelSms_GetrealStreamSpeed(s0, &state), 0);
    /* Three frames of 2000 bytes make 6000, and the total must exceed that. */
    expect("bytes counted", state.total > 3 * 2000, 1);

    shown.login = login, shown.type = "hik", shown.addr = "10.0.0.1", shown.chan = "2";
    expect("KelSms_Playrealstream", KelSms_Playrealstream(&shown, &d0), 0);
    shownById.login = login, shownById.id = "cam-2";
    expect("KelSms_PlayrealstreamByID", KelSms_PlayrealstreamByID(&shownById, &d1), 0);
    /* no plug-in decodes the relay's frames: nothing to capture or record */
    file.stream = d0, file.path = "/tmp/ov-streams-never.jpg";
    /* Each of these calls on a displayed stream must fail with -1. */
    expect("KelSms_CapturePicture", KelSms_CapturePicture(&file), -1);
    expect("KelSms_SaveRealData", KelSms_SaveRealData(&file), -1);
    expect("KelSms_StopSaveRealData", KelSms_StopSaveRealData(d0), -1);
    expect("KelSms_PlaySound", KelSms_PlaySound(d1), -1);
    expect("KelSms_StopSound", KelSms_StopSound(d1), -1);
    file.stream = s0;
    expect("KelSms_CapturePicture on a raw stream", KelSms_CapturePicture(&file), -1);

    expect("KelSms_Stoprealstream", KelSms_Stoprealstream(s0), 0);
    /* A stopped handle is no longer known, so stopping it again gives -1. */
    expect("KelSms_Stoprealstream again", KelSms_Stoprealstream(s0), -1);
    expect("KelSms_Stoprealstream by id", KelSms_Stoprealstream(s1), 0);
    /* Displayed streams end through Stoprealstream or through CloseHandle. */
    expect("KelSms_Stoprealstream of a displayed stream", KelSms_Stoprealstream(d0), 0);
    expect("KelSms_CloseHandle of a displayed stream", KelSms_CloseHandle(d1), 0);
}

static void playbacks(int32_t login) {
    KEL_PLAY_BACK_BY_ALL all = {0};
    KEL_PLAY_BACK_BY_ID byId = {0};
    /* The playback handle is filled in below; the rate asked for is 2.0. */
    KelSmsPlayBackSpeed speed = {0, 2.0f};
    KelSmsPlayBackTime shown = {0};
    int32_t p0 = 0, p1 = 0;

    all.login = login, all.type = "hik", all.addr = "10.0.0.1", all.user = "u", all.passw = "p", all.chan = "1";
    all.startYear = 2026, all.startMonth = 3, all.startDay = 4, all.startHour = 5, all.startMinute = 6;
    all.startSecond = 7, all.endYear = 2026, all.endMonth = 3, all.endDay = 4, all.endHour = 6;
    expect("KelSms_PlayBack", KelSms_PlayBack(&all, &p0), 0);
    byId.login = login, byId.id = "cam-1", byId.startYear = 2026, byId.startMonth = 2, byId.startDay = 30;
    /* 30 February is refused with -1; the request is then retried with valid dates. */
    expect("KelSms_PlayBack_By_ID on 30 February", KelSms_PlayBack_By_ID(&byId, &p1), -1);
    /* Moves the range to 28 February through 1 March 2026. */
    byId.startDay = 28, byId.endYear = 2026, byId.endMonth = 3, byId.endDay = 1;
    expect("KelSms_PlayBack_By_ID", KelSms_PlayBack_By_ID(&byId, &p1), 0);

    speed.playback = p0;
    expect("KelSms_PlayBackSetSpeed without a decoder", KelSms_PlayBackSetSpeed(&speed), -1);
    shown.playback = p0;
    expect("KelSms_PlayBackGetOsdTime", KelSms_PlayBackGetOsdTime(&shown), 0);
    /* The shown time is the requested start, 2026-03-04 05:06:07, packed as 20260304 and 50607. */
    expect("time shown", shown.year * 10000 + shown.month * 100 + shown.day, 20260304);
    expect("time of day shown", shown.hour * 10000 + shown.minute * 100 + shown.second, 50607);
    /* Writing back the time just read must succeed. */
    expect("KelSms_PlayBackSetOsdTime", KelSms_PlayBackSetOsdTime(&shown), 0);
    expect("KelSms_StopPlayBack", KelSms_StopPlayBack(p0), 0);
    expect("KelSms_StopPlayBack again", KelSms_StopPlayBack(p0), -1);
    expect("KelSms_CloseHandle of a playback", KelSms_CloseHandle(p1), 0);
}

static void requests(int32_t login) {
    OvSmsDBInfo info;
    OvSmsFindData found;
    KelSmsFindOpt find = {0};
    KelSmsFindByIdOpt findById = {0};
    KelSmsPtzOpt ptz = {0};
    KelSmsPtzByIdOpt ptzById = {0};
    int32_t search = 0;

    expect("KelSms_GetDB", KelSms_GetDB(login, &info), 0);
    find.login = login, find.type = "hik", find.addr = "10.0.0.1", find.chan = "1";
    expect("KelSms_Find_Rcd", KelSms_Find_Rcd(&find, &search), 0);
    /* This search finds no recordings, so the first Find_Next gives -1. */
    expect("KelSms_Find_Next of an empty result", KelSms_Find_Next(search, &found), -1);
    expect("KelSms_Find_Close", KelSms_Find_Close(search), 0);
    findById.login = login, findById.id = "cam-1";
    /* search is reused, and this second search is closed through CloseHandle rather than
       Find_Close. */
    expect("KelSms_Find_Rcd_ByID", KelSms_Find_Rcd_ByID(&findById, &search), 0);
    expect("KelSms_CloseHandle of a search", KelSms_CloseHandle(search), 0);
    ptz.login = login, ptz.type = "hik", ptz.addr = "10.0.0.1", ptz.chan = "1", ptz.cmd = 21, ptz.param = 4;
    expect("KelSms_PTZCtrol_Other", KelSms_PTZCtrol_Other(&ptz), 0);
    ptzById.login = login, ptzById.id = "cam-1", ptzById.cmd = 22;
    expect("KelSms_PTZCtrol_ByID", KelSms_PTZCtrol_ByID(&ptzById), 0);
}

int main(int argc, char** argv) {
    KelSmsLoginOpt opt = {0};
    int32_t login = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: streams <server address>\n");
        return 2;
    }
    /* Failures of Init or Login are counted but do not stop the run, so later calls still run and
       report. */
    expect("KelSms_Init", KelSms_Init(1, 0, 0), 0);
    opt.addr = argv[1], opt.user = "admin", opt.passw = "12345";
    expect("KelSms_Login", KelSms_Login(&opt, &login), 0);
    requests(login);
    streams(login);
    playbacks(login);
    expect("KelSms_Logout", KelSms_Logout(login), 0);
    /* A second logout of the same handle must give -1. */
    expect("KelSms_Logout again", KelSms_Logout(login), -1);
    expect("KelSms_Cleanup", KelSms_Cleanup(), 0);
    if (failures != 0) {
        return 1;
    }
    /* Reached only when failures is 0. */
    printf("all 29 exports\n");
    return 0;
}
