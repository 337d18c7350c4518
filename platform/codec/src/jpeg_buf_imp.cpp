/*
 * Encodes YUV 4:2:0 pictures as JPEG with TurboJPEG and returns the bytes in a shared buffer. The
 * public yuv420p_to_jpeg overloads check their input, describe the planes of a packed buffer or of
 * a decoded frame, and pass them to encode. encode checks quality and size, brings the picture to
 * JFIF colour with a per-thread JfifConverter, compresses it with a per-thread compressor and
 * wraps the output in JpegBufImp. A refused input, a failed step or an allocation failure gives an
 * empty pointer.
 */
#include <ov/avc/jpeg_buf.h>

#include <turbojpeg.h>

#include <memory>
#include <new>

#include "jfif_converter.h"

namespace AVC {
namespace {

constexpr int kMaxSide = 16384;

class JpegBufImp final : public JpegBuf {
public:
    // Takes ownership of the buffer TurboJPEG allocated and frees it with tjFree in the
    // destructor.
    JpegBufImp(unsigned char* data, unsigned long size) : data_(data), size_(static_cast<int32_t>(size)) {}
    ~JpegBufImp() { tjFree(data_); }
    // A copy would free the same buffer twice.
    JpegBufImp(const JpegBufImp&) = delete;
    JpegBufImp& operator=(const JpegBufImp&) = delete;

    const uint8_t* Data() const override { return data_; }
    int32_t Size() const override { return size_; }

private:
    unsigned char* data_;
    int32_t size_;
};

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// A compressor per thread, made on first use: setting one up costs more than
// a small picture's encoding.
tjhandle threadCompressor() {
    // Made once per thread. If tjInitCompress fails, the null handle stays, and every later call
    // on that thread is refused.
    thread_local std::unique_ptr<void, TjDestroy> handle(tjInitCompress());
    return handle.get();
}

boost::shared_ptr<JpegBuf> encode(const Yuv420Planes& source, int width, int height, const ColourInfo& colour,
                                  int quality) {
    if (quality < 1 || quality > 100 || !source.data[0] || !source.data[1] || !source.data[2] || width <= 0 ||
        height <= 0 || width > kMaxSide || height > kMaxSide) {
        return {};
    }
    try {
        tjhandle compressor = threadCompressor();
        if (!compressor) {
            return {};
        }
        // per thread too: the converted picture's buffer is reused from one capture to the next
        thread_local JfifConverter converter;
        // Either the source itself or the converter's buffer. It stays valid through the
        // compression, since this thread calls convert again only afterwards.
        const Yuv420Planes jfif = converter.convert(source, width, height, colour);
        const unsigned char* planes[3] = {jfif.data[0], jfif.data[1], jfif.data[2]};
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // from the planes: JFIF is YCbCr 4:2:0 too, so TurboJPEG has no colour conversion to do
        if (tjCompressFromYUVPlanes(compressor, planes, width, jfif.stride, height, TJSAMP_420, &jpeg, &size, quality,
                                    0) != 0) {
            // TurboJPEG may have allocated output before failing.
            tjFree(jpeg);
            return {};
        }
        // Frees the output if allocating JpegBufImp or its shared_ptr throws. Released once result
        // owns it.
        std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
        boost::shared_ptr<JpegBuf> result(new JpegBufImp(jpeg, size));
        owned.release();
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const void* data, int width, int height, const ColourInfo& colour) {
    if (!data || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return {};
    }
    const int chromaWidth = (width + 1) / 2;
    const auto* y = static_cast<const uint8_t*>(data);
    // Packed layout: Y is width*height bytes, then U and V each chromaWidth*ceil(height/2). For
    // example, 5x3 puts U at 15 and V at 15+3*2=21.
    const uint8_t* u = y + static_cast<size_t>(width) * height;
    const uint8_t* v = u + static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
    return encode(Yuv420Planes{{y, u, v}, {width, chromaWidth, chromaWidth}}, width, height, colour, kJpegQuality);
}

boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const void* data, int width, int height) {
    return yuv420p_to_jpeg(data, width, height, ColourInfo{});
}

boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const DecFrame* frame) {
    return yuv420p_to_jpeg(frame, kJpegQuality);
}

boost::shared_ptr<JpegBuf> yuv420p_to_jpeg(const DecFrame* frame, int quality) {
    if (!frame) {
        return {};
    }
    const int chromaWidth = (frame->width + 1) / 2;
    // A stride shorter than a row would make rows overlap. Null planes are refused in encode.
    if (frame->linesize[0] < frame->width || frame->linesize[1] < chromaWidth || frame->linesize[2] < chromaWidth) {
        return {};
    }
    return encode(Yuv420Planes{{frame->data[0], frame->data[1], frame->data[2]},
                               {frame->linesize[0], frame->linesize[1], frame->linesize[2]}},
                  frame->width, frame->height, frame->colour, quality);
}

}  // namespace AVC
