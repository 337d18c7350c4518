/*
 * Plays a local DHAV recording through a player port and hands the host a record of callbacks for
 * it. PlayLocalFile checks the file's first four bytes, takes a free port, opens the file and
 * starts play. Once the file is open, a shared FilePort owns the port, and each callback in the
 * record holds a copy of that pointer, so the port lives as long as any callback does. Each
 * callback turns a nonzero player answer into OVSMS_OK and zero into a refusal code.
 */
#include "dahua_play_file.h"

#include <cstdio>
#include <cstring>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <dhplay/dhplay.h>

#include "file_port.h"

namespace dahua {
namespace {

typedef boost::shared_ptr<FilePort> FilePortPtr;

const int32_t kRefused = OV::OVSMS_CONTROL_REFUSED;

int32_t resultOf(int32_t vendorResult, int32_t refused) {
    return vendorResult ? OV::OVSMS_OK : refused;
}

// Reads only the first four bytes and closes the file again, so the player opens it afresh; a file
// shorter than four bytes is refused.
bool beginsWithDhav(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    char magic[4] = {};
    const bool read = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
    std::fclose(file);
    return read && std::memcmp(magic, "DHAV", sizeof magic) == 0;
}

int32_t getPos(const FilePortPtr& file, float& percent) {
    // The player gives a fraction, so multiplying by 100 gives the percent: 0.25 becomes 25.
    const float at = PLAY_GetPlayPos(file->Port()) * 100;
    // The negated range test also refuses a NaN, which fails both comparisons; percent then keeps
    // its old value.
    if (!(at >= 0 && at <= 100)) {
        return kRefused;
    }
    percent = at;
    return OV::OVSMS_OK;
}

int32_t capture(const FilePortPtr& file, OvSmsCaptureOpt* opt) {
    if (!opt || !opt->path) {
        return kRefused;
    }
    return resultOf(PLAY_CatchPicEx(file->Port(), opt->path, DHPLAY_PICTURE_JPEG), kRefused);
}

int32_t getFileTime(const FilePortPtr& file, int32_t& seconds) {
    const uint32_t time = PLAY_GetFileTime(file->Port());
    // The all-ones value is treated as a refusal, and seconds is left unchanged.
    if (time == 0xFFFFFFFFu) {
        return kRefused;
    }
    seconds = static_cast<int32_t>(time);
    return OV::OVSMS_OK;
}

}  // namespace

int32_t PlayLocalFile(OvSmsPlayFileOpt* opt, PlayFile& record) {
    if (!opt || !opt->path || !beginsWithDhav(opt->path)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    int32_t port = -1;
    if (!PLAY_GetFreePort(&port)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // No FilePort exists yet, so the port has to be released here by hand.
    if (!PLAY_OpenFile(port, opt->path)) {
        PLAY_ReleasePort(port);
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // from here the port's owner stops it, closes the file and gives the port back
    const FilePortPtr file = boost::make_shared<FilePort>(port);
    // Returning here leaves file as the only reference, so the port is cleaned up on return and
    // the record stays unfilled.
    if (!PLAY_Play(port, opt->wnd)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    record.Pause = [file] { return resultOf(PLAY_Pause(file->Port(), 1), kRefused); };
    record.Resume = [file] { return resultOf(PLAY_Pause(file->Port(), 0), kRefused); };
    record.Fast = [file] { return resultOf(PLAY_Fast(file->Port()), kRefused); };
    record.Slow = [file] { return resultOf(PLAY_Slow(file->Port()), kRefused); };
    record.Play = [file](OV::WindowHandle wnd) { return resultOf(PLAY_Play(file->Port(), wnd), kRefused); };
    // The host's percent is scaled back to the player's fraction: 50 becomes 0.5.
    record.SetPos = [file](float percent) { return resultOf(PLAY_SetPlayPos(file->Port(), percent / 100), kRefused); };
    record.GetPos = [file](float& percent) { return getPos(file, percent); };
    record.Capture = [file](OvSmsCaptureOpt* capt) { return capture(file, capt); };
    record.GetFileTime = [file](int32_t& seconds) { return getFileTime(file, seconds); };
    record.OneByOne = [file] { return resultOf(PLAY_OneByOne(file->Port()), kRefused); };
    // The two sound calls report their own codes instead of the control refusal.
    record.PlaySound = [file] { return resultOf(PLAY_PlaySound(file->Port()), OV::OVSMS_SOUND_NOT_ON); };
    record.StopSound = [file] { return resultOf(PLAY_StopSound(file->Port()), OV::OVSMS_SOUND_NOT_OFF); };
    return OV::OVSMS_OK;
}

}  // namespace dahua
