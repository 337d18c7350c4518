/*
 * Plays a local file on a fresh PlayCtrl port and fills PlayFile's members with lambdas. Each
 * lambda holds a copy of one shared FilePort, so the port stays open for as long as the host keeps
 * any of them. The helpers turn PlayCtrl's nonzero/zero answers into OVSMS codes. They also check
 * position, capture-to-disk and file-length results before reporting success.
 */
#include "hik_play_file.h"

#include <cstdio>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <playctrl/play_m4.h>

#include "file_port.h"
#include "jpeg_data_imp.h"

namespace hik {
namespace {

typedef boost::shared_ptr<FilePort> FilePortPtr;

const int32_t kRefused = OV::OVSMS_CONTROL_REFUSED;

// A nonzero vendor result gives OVSMS_OK; zero gives the caller's refusal code.
int32_t resultOf(int32_t vendorResult, int32_t refused) {
    return vendorResult ? OV::OVSMS_OK : refused;
}

int32_t getPos(const FilePortPtr& file, float& percent) {
    // PlayCtrl's fraction becomes a percent, e.g. 0.25 gives 25. A result outside 0..100 is
    // refused, but percent still holds it.
    percent = PlayM4_GetPlayPos(file->Port()) * 100;
    return percent >= 0 && percent <= 100 ? OV::OVSMS_OK : OV::OVSMS_CONTROL_REFUSED;
}

int32_t capture(const FilePortPtr& file, OvSmsCaptureOpt* opt) {
    boost::shared_ptr<JpegDataImp> jpeg = CaptureJpeg(file->Port());
    // The picture is taken before opt is checked; a null opt or path refuses.
    if (!jpeg || !opt || !opt->path) {
        return OV::OVSMS_CONTROL_REFUSED;
    }
    std::FILE* out = std::fopen(opt->path, "wb");
    if (!out) {
        return OV::OVSMS_CONTROL_REFUSED;
    }
    const size_t size = static_cast<size_t>(jpeg->Size());
    const bool written = std::fwrite(jpeg->Data(), 1, size, out) == size;
    // a picture cut short by a full disk is a failed capture, not a success
    const bool closed = std::fclose(out) == 0;
    return written && closed ? OV::OVSMS_OK : OV::OVSMS_CONTROL_REFUSED;
}

int32_t getFileTime(const FilePortPtr& file, int32_t& seconds) {
    const uint32_t time = PlayM4_GetFileTime(file->Port());
    // The all-ones answer is taken as a refusal; any other value is returned as seconds.
    if (time == 0xFFFFFFFFu) {
        return OV::OVSMS_CONTROL_REFUSED;
    }
    seconds = static_cast<int32_t>(time);
    return OV::OVSMS_OK;
}

}  // namespace

int32_t PlayLocalFile(OvSmsPlayFileOpt* opt, PlayFile& record) {
    if (!opt || !opt->path) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    int32_t port = -1;
    if (!PlayM4_GetPort(&port)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    if (!PlayM4_OpenFile(port, opt->path)) {
        // No FilePort owns the port yet, so it must be freed by hand here.
        PlayM4_FreePort(port);
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // from here the port's owner closes the file and frees the port
    const FilePortPtr file = boost::make_shared<FilePort>(port, opt->wnd);
    // `file` is the only holder at this point, so returning drops it, and the port is released
    // with it.
    if (!PlayM4_Play(port, opt->wnd)) {
        return OV::OVSMS_PLAYBACK_REFUSED;
    }
    // Every member captures `file` by value, so the record alone keeps the port alive.
    record.Pause = [file] { return resultOf(PlayM4_Pause(file->Port(), 1), kRefused); };
    record.Resume = [file] { return resultOf(PlayM4_Pause(file->Port(), 0), kRefused); };
    record.Fast = [file] { return resultOf(PlayM4_Fast(file->Port()), kRefused); };
    record.Slow = [file] { return resultOf(PlayM4_Slow(file->Port()), kRefused); };
    // the window given at opening is the file's; one passed here is not used
    record.Play = [file](OV::WindowHandle) { return resultOf(PlayM4_Play(file->Port(), file->Window()), kRefused); };
    // Percent becomes PlayCtrl's fraction, e.g. 50 gives 0.5.
    record.SetPos = [file](float percent) {
        return resultOf(PlayM4_SetPlayPos(file->Port(), percent / 100), kRefused);
    };
    record.GetPos = [file](float& percent) { return getPos(file, percent); };
    record.Capture = [file](OvSmsCaptureOpt* capt) { return capture(file, capt); };
    record.GetFileTime = [file](int32_t& seconds) { return getFileTime(file, seconds); };
    record.OneByOne = [file] { return resultOf(PlayM4_OneByOne(file->Port()), kRefused); };
    // Both sound members report OVSMS_SOUND_NOT_ON on failure.
    record.PlaySound = [file] { return resultOf(PlayM4_PlaySoundShare(file->Port()), OV::OVSMS_SOUND_NOT_ON); };
    record.StopSound = [file] { return resultOf(PlayM4_StopSoundShare(file->Port()), OV::OVSMS_SOUND_NOT_ON); };
    return OV::OVSMS_OK;
}

}  // namespace hik
