/*
 * Runs a CMpeg2Demux over a byte stream fed in chunks of a chosen pattern and records each
 * elementary-stream delivery. Recorder::callback copies each delivery and runs the optional before
 * hook ahead of storing it, so a hook that throws leaves that delivery unrecorded. demuxOnce uses
 * a fresh demuxer per pass and captures what it prints.
 */
#include <pstest/demux_recorder.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace pstest {

hik::EsCallback Recorder::callback() {
    return [this](uint8_t id, const uint8_t* data, int32_t length, uint64_t timeMs, int32_t flag) {
        Delivery delivery{id, std::vector<uint8_t>(data, data + length), timeMs, flag};
        if (before) {
            before(delivery);
        }
        got.push_back(std::move(delivery));
        return 0;
    };
}

void Recorder::failNext(int count) {
    auto left = std::make_shared<int>(count);
    before = [left](const Delivery&) {
        // Post-decrement: a count of 2 throws on the first two deliveries only; zero or less never
        // throws.
        if ((*left)-- > 0) {
            throw std::runtime_error("receiver failed");
        }
    };
}

std::vector<Delivery> Recorder::of(uint8_t id) const {
    std::vector<Delivery> some;
    for (const auto& delivery : got) {
        if (delivery.id == id) {
            some.push_back(delivery);
        }
    }
    return some;
}

std::vector<Chunking> chunkings() {
    // Drawn once from a fixed seed, so every run sees the same sizes; indexes past 100000 wrap
    // around.
    auto random = std::make_shared<std::vector<size_t>>();
    std::mt19937 generator(20260517);
    std::uniform_int_distribution<size_t> sizes(1, 5000);
    for (int i = 0; i < 100000; ++i) {
        random->push_back(sizes(generator));
    }
    // size_t(-1) is the largest size, so feed's min cuts it to the whole remainder at once.
    return {
        {"whole", [](size_t) { return size_t(-1); }},
        {"one byte", [](size_t) { return size_t(1); }},
        {"random", [random](size_t index) { return (*random)[index % random->size()]; }},
        {"188", [](size_t) { return size_t(188); }},
        {"65536", [](size_t) { return size_t(65536); }},
    };
}

void feed(hik::CMpeg2Demux& demux, const std::vector<uint8_t>& bytes, const Chunking& chunking) {
    size_t at = 0;
    for (size_t index = 0; at < bytes.size(); ++index) {
        // The last chunk is trimmed to what remains: 500 bytes under "188" go as 188, 188 and 124.
        const size_t count = std::min(chunking.size(index), bytes.size() - at);
        ASSERT_EQ(demux.AddData(bytes.data() + at, int32_t(count)), 0) << chunking.name << " at " << at;
        at += count;
    }
}

Pass demuxOnce(const std::vector<uint8_t>& bytes, const Chunking& chunking, bool endOfInput) {
    Pass pass;
    hik::CMpeg2Demux demux;
    demux.SetEsCBK(pass.recorder.callback());
    testing::internal::CaptureStdout();
    feed(demux, bytes, chunking);
    if (endOfInput) {
        EXPECT_GE(demux.EndOfInput(), 0);
    }
    // Flushing first puts output still held in stdio's buffer into printed.
    std::fflush(stdout);
    pass.printed = testing::internal::GetCapturedStdout();
    return pass;
}

}  // namespace pstest
