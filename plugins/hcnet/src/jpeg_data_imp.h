#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <playctrl/play_m4.h>

#include <ov/pluginkit/jpeg_capture.h>

namespace hik {

using OV::pluginkit::JpegDataImp;
using OV::pluginkit::kJpegBufferBytes;
using OV::pluginkit::kJpegMaxBytes;

typedef int32_t (*GetJpegCall)(int32_t port, uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize);

// The picture the PlayCtrl port shows now, or an empty pointer; a picture
// larger than the usual buffer is taken again with the size PlayCtrl reports
// it needs (see OV::pluginkit::CaptureJpeg).
boost::shared_ptr<JpegDataImp> CaptureJpeg(int32_t port, GetJpegCall getJpeg = &PlayM4_GetJPEG);

}  // namespace hik
