#include "jpeg_data_imp.h"

#include <boost/make_shared.hpp>

namespace dahua {

boost::shared_ptr<JpegDataImp> CaptureJpeg(int32_t port, int32_t quality, GetJpegCall getJpeg) {
    uint32_t room = kJpegBufferBytes;
    // the picture may change between calls, so a second call may ask for more still
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto buffer = boost::make_shared<std::vector<uint8_t>>(room);
        uint32_t length = 0;
        if (getJpeg(port, buffer->data(), room, &length, quality) != 0) {
            if (length == 0 || length > room) {
                return boost::shared_ptr<JpegDataImp>();
            }
            return boost::make_shared<JpegDataImp>(buffer, static_cast<int32_t>(length));
        }
        // only a buffer too small leaves a length larger than the room given
        if (length <= room || length > kJpegMaxBytes) {
            return boost::shared_ptr<JpegDataImp>();
        }
        room = length;
    }
    return boost::shared_ptr<JpegDataImp>();
}

}  // namespace dahua
