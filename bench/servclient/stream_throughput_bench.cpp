// Media throughput of one raw stream on loopback: 64 KiB frames through
// KelSms_GetrealStreamByID to a callback that touches every byte, against a
// plain blocking read loop of the same frames from the same server, measured
// in the same run. Prints both rates and their ratio (target: at least 0.5).
//
//   stream_throughput_bench [frames per run, default 4000]

#include <ov/servclient.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/make_shared.hpp>

#include "bson_fields.h"
#include "bson_msg.h"
#include "data_msg.h"
#include "frame_header.h"
#include "kel_documents.h"
#include "loopback_server.h"

namespace {

using boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// Payload bytes of each media frame; both rates are computed as frames × kFrameBytes, so the BSON
// and header overhead on the wire is not counted in MB/s.
constexpr std::size_t kFrameBytes = 64 * 1024;

// Flattens a message's output ranges into one contiguous vector, so a frame can go out in a single
// blocking write; both the reference client's requests and the server's answers are built this
// way.
std::vector<uint8_t> frameBytes(const sms::BsonDocPtr& doc) {
    const sms::KelMsgPtr msg = sms::makeMsg(doc);
    std::vector<uint8_t> out;
    for (const auto& r : msg->outputRanges()) {
        const auto* p = static_cast<const uint8_t*>(r.data());
        out.insert(out.end(), p, p + r.size());
    }
    return out;
}

// Reads the fixed-size header first, takes the payload length from it, then reads exactly that
// many bytes; boost::asio::read without an error_code throws on failure, which is how serve
// notices a client leaving.
sms::KelMsgPtr readFrame(tcp::socket& sock) {
    uint8_t header[sms::kHeaderSize];
    boost::asio::read(sock, boost::asio::buffer(header));
    auto msg = boost::make_shared<sms::DataMsg>(sms::decodeLength(header));
    boost::asio::read(sock, boost::asio::buffer(msg->payloadArea(), msg->length()));
    return msg;
}

// Answers each request with retcode 0; after a stream request it sends the
// frames back to back and then only answers.
class BlastServer {
public:
    // media_ is built before server_ starts accepting, because members are initialised in
    // declaration order and server_ is declared last.
    explicit BlastServer(int frames)
        : frames_(frames), media_(mediaFrame()), server_([this](tcp::socket& sock) { serve(sock); }) {}
    std::string address() const { return server_.address(); }
    uint16_t port() const { return server_.port(); }

private:
    // Built once: every frame sent is this same byte sequence, a 0x5a-filled payload of
    // kFrameBytes in the "d" field.
    static std::vector<uint8_t> mediaFrame() {
        std::vector<uint8_t> payload(kFrameBytes, 0x5a);
        sms::DocBuilder doc;
        doc.i32("fcode", sms::FC_MEDIA).i32("t", 1).i64("pts", 0).i32("st", 0);
        doc.binary("d", payload.data(), static_cast<uint32_t>(payload.size()));
        return frameBytes(doc.finish());
    }
    // Echoes the request's fcode and sn, or -1 for either when it is missing. After answering
    // FC_LIVE_BY_ID it writes frames_ media frames with no pacing, then goes back to reading
    // requests such as a stop or logout.
    void serve(tcp::socket& sock) {
        try {
            for (;;) {
                const sms::KelMsgPtr req = readFrame(sock);
                const int32_t fcode = sms::int32Of(req->document(), "fcode").value_or(-1);
                sms::DocBuilder answer;
                answer.i32("fcode", fcode).i32("sn", sms::int32Of(req->document(), "sn").value_or(-1));
                answer.i32("retcode", 0);
                boost::asio::write(sock, boost::asio::buffer(frameBytes(answer.finish())));
                if (fcode == sms::FC_LIVE_BY_ID) {
                    for (int i = 0; i < frames_; ++i) {
                        boost::asio::write(sock, boost::asio::buffer(media_));
                    }
                }
            }
        } catch (...) {
            // the client went away
        }
    }

    const int frames_;
    const std::vector<uint8_t> media_;
    ovbench::LoopbackServer server_;  // last: its threads read the frames
};

// Reads every 64th byte, 1024 reads for a 64 KiB frame, so each stretch of the payload is fetched
// without adding every byte.
uint64_t touch(const uint8_t* p, std::size_t n) {
    uint64_t sum = 0;
    for (std::size_t i = 0; i < n; i += 64) {
        sum += p[i];
    }
    return sum;
}

// The reference: one blocking socket reading frame after frame.
double blockingRate(const BlastServer& server, int frames) {
    boost::asio::io_context io;
    tcp::socket sock(io);
    sock.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
    sock.set_option(tcp::no_delay(true));
    boost::asio::write(sock, boost::asio::buffer(frameBytes(sms::loginDoc(0, "u", "p"))));
    readFrame(sock);
    // The login exchange happens before the clock starts; the timed span covers the stream
    // request, its answer and all the frames, as in clientRate.
    const auto t0 = Clock::now();
    boost::asio::write(sock, boost::asio::buffer(frameBytes(sms::liveByIdDoc(1, "cam", 0))));
    readFrame(sock);
    uint64_t sum = 0;
    for (int i = 0; i < frames; ++i) {
        const sms::KelMsgPtr msg = readFrame(sock);
        const auto d = sms::binaryOf(msg->document(), "d");
        // A frame without a binary "d" field adds nothing to the checksum but still counts as
        // received.
        sum += d ? touch(d->data, d->len) : 0;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // Printing the sum keeps the reads in touch from being dropped as unused.
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(sum));
    return frames * double(kFrameBytes) / s;
}

// onFrame runs on the client library's thread; touch runs outside the lock, and only the counters
// are updated under it. The notification fires when frames reaches want exactly.
struct Sink {
    std::mutex mutex;
    std::condition_variable done;
    int frames = 0;
    int want = 0;
    uint64_t sum = 0;
    static void onFrame(RealData* d) {
        auto* self = static_cast<Sink*>(d->user);
        const uint64_t s = touch(d->data, static_cast<std::size_t>(d->len));
        std::lock_guard<std::mutex> lock(self->mutex);
        self->sum += s;
        if (++self->frames == self->want) {
            self->done.notify_all();
        }
    }
};

// Returns 0 when login or the stream request fails. The clock starts before GetrealStreamByID so
// that the request's round trip is timed here as well.
double clientRate(const BlastServer& server, int frames) {
    const std::string address = server.address();
    KelSmsLoginOpt opt{address.c_str(), "u", "p"};
    int32_t login = 0;
    if (KelSms_Login(&opt, &login) != 0) {
        return 0;
    }
    Sink sink;
    sink.want = frames;
    KelSmsRealStreamByIdOpt stream{login, "cam", 0, &Sink::onFrame, &sink};
    int32_t handle = 0;
    const auto t0 = Clock::now();
    if (KelSms_GetrealStreamByID(&stream, &handle) != 0) {
        return 0;
    }
    {
        std::unique_lock<std::mutex> lock(sink.mutex);
        // Gives up after 120 s; the rate is then computed from the frames that did arrive, so a
        // stalled stream shows as a low rate rather than an error.
        sink.done.wait_for(lock, std::chrono::seconds(120), [&] { return sink.frames == frames; });
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const int got = sink.frames;
    KelSms_Stoprealstream(handle);
    KelSms_Logout(login);
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(sink.sum));
    return got * double(kFrameBytes) / s;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 4000;
    if (KelSms_Init(1, 0, 0) != 0) {
        return 1;
    }
    // One server serves both measurements, each on its own connection; the blocking reference runs
    // first.
    BlastServer server(frames);
    const double reference = blockingRate(server, frames);
    const double client = clientRate(server, frames);
    std::printf("raw stream, %d frames of 64 KiB on loopback\n", frames);
    std::printf("  plain blocking read loop: %8.1f MB/s\n", reference / 1e6);
    std::printf("  KelSms raw stream:        %8.1f MB/s\n", client / 1e6);
    // Prints a ratio of 0 when the reference measured nothing, instead of dividing by zero.
    std::printf("  ratio client/blocking:    %.2f (target >= 0.50)\n", reference > 0 ? client / reference : 0.0);
    KelSms_Cleanup();
    return 0;
}
