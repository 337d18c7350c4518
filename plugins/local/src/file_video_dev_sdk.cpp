/*
 * Registers the "file" device type. Its four live slots open the media file named by the channel
 * option as a FileLiveDec, and its live play decoder handles H.264 only.
 */
#include "file_video_dev_sdk.h"

#include "file_live_dec.h"
#include "h264_live_dec.h"

namespace local {

const char* const kFileType = "file";

FileVideoDevSDK::FileVideoDevSDK() {
    name = kFileType;
    fill = &FillFileVideoDevSDK;
}

void FillFileVideoDevSDK(VideoDevSDK* sdk) {
    // one kind of stream only: the main, sub and H.264 channels are the same
    sdk->GetLiveChan = &OpenFileChan;
    sdk->GetLiveSubChan = &OpenFileChan;
    sdk->GetLiveH264Chan = &OpenFileChan;
    sdk->GetLiveH264SubChan = &OpenFileChan;
    sdk->GetLivePlayDec = &MakeLivePlayDec;
}

boost::shared_ptr<OV::LiveChan> OpenFileChan(OV::ChanOpt* opt) {
    // A missing option or channel path gives an empty channel rather than an attempt to open "".
    if (!opt || !opt->chan) {
        return {};
    }
    // The file is opened with default options. An unopenable file gives an empty channel.
    return FileLiveDec::open(opt->chan);
}

boost::shared_ptr<OV::LivePlayDec> MakeLivePlayDec(int32_t streamType) {
    // Any other stream type gets an empty decoder.
    if (streamType != OV::STREAM_H264) {
        return {};
    }
    // The decoder is made as an H264LiveDec and converted to the base pointer, which then shares
    // its ownership.
    return boost::shared_ptr<OV::LivePlayDec>(boost::shared_ptr<H264LiveDec>(new H264LiveDec()));
}

}  // namespace local
