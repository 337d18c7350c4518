#include <ov/pluginkit/jpeg_capture.h>

#include <boost/make_shared.hpp>

namespace OV {
namespace pluginkit {

boost::shared_ptr<JpegDataImp> CaptureJpeg(const TakeJpeg& take) {
    uint32_t room = kJpegBufferBytes;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto buffer = boost::make_shared<std::vector<uint8_t>>(room);
        uint32_t size = 0;
        if (take(buffer->data(), room, &size) != 0) {
            if (size == 0 || size > room) {
                return boost::shared_ptr<JpegDataImp>();
            }
            return boost::make_shared<JpegDataImp>(buffer, static_cast<int32_t>(size));
        }
        // only a buffer too small leaves a size larger than the room given
        if (size <= room || size > kJpegMaxBytes) {
            return boost::shared_ptr<JpegDataImp>();
        }
        room = size;
    }
    return boost::shared_ptr<JpegDataImp>();
}

}  // namespace pluginkit
}  // namespace OV
