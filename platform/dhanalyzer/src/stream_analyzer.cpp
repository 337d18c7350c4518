// The stream analyzer over our DHAV framing.
#include <dhanalyzer/stream_analyzer.h>

#include <cstring>
#include <new>

#include <dhav/dhav_reader.h>

namespace {

// Unread bytes beyond this make a feed fail: two whole frames at their bound.
const std::size_t kMaxUnread = 2 * (dhav::kHeaderSize + dhav::kMaxPayload);

// The object behind an SaHandle; its reader holds the bytes that were fed but not yet taken out as
// frames.
struct Analyzer {
    dhav::DhavReader reader;
};

}  // namespace

extern "C" {

DHANALYZER_API int32_t ANALYZER_Create(int32_t mode, SaHandle* handle) {
    if (mode != 0 || handle == nullptr) {
        return -1;
    }
    *handle = new (std::nothrow) Analyzer();
    return *handle != nullptr ? 0 : -1;
}

DHANALYZER_API int32_t ANALYZER_Feed(SaHandle handle, const uint8_t* data, uint32_t size) {
    if (handle == nullptr || (data == nullptr && size > 0)) {
        return -1;
    }
    Analyzer* a = static_cast<Analyzer*>(handle);
    // The bound is checked before feeding, so a refused block leaves the buffered bytes as they
    // were. An empty feed is refused only when the buffer is already past the bound.
    if (a->reader.unread() + size > kMaxUnread) {
        return -1;
    }
    // Exceptions from the reader, such as a failed allocation, become -1 because none may cross
    // the C interface.
    try {
        a->reader.feed(data, size);
    } catch (...) {
        return -1;
    }
    return 0;
}

DHANALYZER_API int32_t ANALYZER_NextFrame(SaHandle handle, SaFrameInfo* frame) {
    if (handle == nullptr || frame == nullptr) {
        return -1;
    }
    dhav::DhavReader::Frame f;
    if (!static_cast<Analyzer*>(handle)->reader.next(f)) {
        return -1;
    }
    // Zeroing first leaves every reserved byte and the unused bytes 24 to 27 at zero. Where
    // pointers have 4 bytes, it also clears the upper half of the data union.
    std::memset(frame, 0, sizeof *frame);
    frame->frameType = f.header.type;
    frame->frameSubType = f.header.subType;
    frame->sequence = f.header.sequence;
    frame->milliseconds = f.header.millis;
    // Frames other than video report codec 0, whatever their header holds.
    frame->videoCodec = f.header.type == dhav::kVideoFrame ? f.header.codec : 0;
    frame->length = int32_t(f.header.length);
    // The payload points into the reader's buffer rather than into a copy.
    frame->data = f.payload;
    frame->timeStamp = f.header.seconds;
    return 0;
}

DHANALYZER_API int32_t ANALYZER_Destroy(SaHandle handle) {
    if (handle == nullptr) {
        return -1;
    }
    // Frees the reader together with every byte it still buffered; the handle must not be used
    // afterwards.
    delete static_cast<Analyzer*>(handle);
    return 0;
}

}  // extern "C"
