#include "jpeg_data_imp.h"

#include <boost/make_shared.hpp>

namespace hik {

boost::shared_ptr<JpegDataImp> CaptureJpeg(int32_t port, GetJpegCall getJpeg) {
    uint32_t room = kJpegBufferBytes;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto buffer = boost::make_shared<std::vector<uint8_t>>(room);
        uint32_t size = 0;
        if (getJpeg(port, buffer->data(), room, &size) != 0) {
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

}  // namespace hik
