/*
 * Binds a PlayCtrl port into the plug-in kit's JPEG capture, which calls the given grab function.
 */
#include "jpeg_data_imp.h"

namespace hik {

boost::shared_ptr<JpegDataImp> CaptureJpeg(int32_t port, GetJpegCall getJpeg) {
    return OV::pluginkit::CaptureJpeg([port, getJpeg](uint8_t* buffer, uint32_t bufferSize, uint32_t* jpegSize) {
        return getJpeg(port, buffer, bufferSize, jpegSize);
    });
}

}  // namespace hik
