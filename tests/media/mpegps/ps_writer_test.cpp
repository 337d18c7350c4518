/*
 * Checks the byte layout PsWriter produces: pack header, 90 kHz clock wrap, PES packets with and
 * without PTS, the stream map with its CRC, and the splitting of long payloads. Each test writes
 * into a fresh writer, or one emptied with clear(), and compares bytesOf against fixed bytes or
 * values derived in the test.
 */
#include "ps_writer.h"

#include <vector>

#include <gtest/gtest.h>

#include "mpeg_crc32.h"

namespace {

// Copies the writer's accumulated buffer so that tests can compare it with std::vector equality.
std::vector<uint8_t> bytesOf(const psmux::PsWriter& writer) {
    return std::vector<uint8_t>(writer.data(), writer.data() + writer.size());
}

// Bit by bit, straight from the definition of CRC-32/MPEG-2.
uint32_t slowCrc(const uint8_t* data, size_t length) {
    // CRC-32/MPEG-2 starts from all ones, feeds each byte most significant bit first, and has no
    // final XOR.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            // The polynomial is applied when the bit shifted out of the register differs from the
            // incoming data bit.
            const bool top = ((crc >> 31) & 1) != ((data[i] >> bit) & 1);
            crc <<= 1;
            if (top) {
                crc ^= 0x04C11DB7;
            }
        }
    }
    return crc;
}

TEST(PsWriterTest, PackHeaderCarriesScrAndCounter) {
    psmux::PsWriter writer;
    // The last four expected bytes carry the counter argument, 1, most significant byte first.
    writer.packHeader(psmux::clock90k(1000), 1);
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x16, 0xFC, 0x84, 0x01,
                                           0x01, 0xEB, 0x8B, 0xFE, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(bytesOf(writer), expected);
}

TEST(PsWriterTest, ClockIsMillisecondsTimes90Modulo2To33) {
    EXPECT_EQ(psmux::clock90k(40), 3600u);
    // 95443718 * 90 is 8589934620, which is 28 above 2^33, so the result must wrap to 28.
    EXPECT_EQ(psmux::clock90k(95443718), (uint64_t(95443718) * 90) & ((uint64_t(1) << 33) - 1));
    // -1 ms is -90 ticks, which wraps modulo 2^33 to 2^33 - 90.
    EXPECT_EQ(psmux::clock90k(-1), (uint64_t(1) << 33) - 90);
}

TEST(PsWriterTest, PesWithPtsHeaderAndAlignment) {
    psmux::PsWriter writer;
    const std::vector<uint8_t> payload(100, 0xAB);
    writer.pesWithPts(psmux::clock90k(1000), payload.data(), payload.size());
    // 9 fixed bytes plus 7 of header data give a 16-byte header, so with 100 payload bytes the
    // packet is 116 bytes, a multiple of four.
    const std::vector<uint8_t> header = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x6E, 0x8C, 0x80,
                                         0x07, 0x21, 0x00, 0x05, 0xBF, 0x21, 0xFF, 0xF8};
    const auto out = bytesOf(writer);
    ASSERT_EQ(out.size(), header.size() + payload.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), header);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), payload);

    writer.clear();
    // An empty payload still gets a full PTS header; bytes 9 to 13 are the PTS field for 40 ms
    // (3600 ticks).
    writer.pesWithPts(psmux::clock90k(40), payload.data(), 0);
    const auto at40 = bytesOf(writer);
    EXPECT_EQ(std::vector<uint8_t>(at40.begin() + 9, at40.begin() + 14),
              (std::vector<uint8_t>{0x21, 0x00, 0x01, 0x1C, 0x21}));
}

// Payload lengths 0..4 give header-data lengths 3, 2, 5, 4, 3 without PTS and
// 7, 10, 9, 8, 7 with PTS; every packet is a multiple of four bytes.
TEST(PsWriterTest, HeaderDataLengthKeepsPacketsAMultipleOfFour) {
    // Worked sizes: without PTS, lengths 0 to 4 give 12, 12, 16, 16, 16 bytes; with PTS they give
    // 16, 20, 20, 20, 20.
    const size_t withoutPts[] = {3, 2, 5, 4, 3};
    const size_t withPts[] = {7, 10, 9, 8, 7};
    const std::vector<uint8_t> payload(4, 0x55);
    for (size_t length = 0; length <= 4; ++length) {
        SCOPED_TRACE(length);
        psmux::PsWriter plain;
        // The first argument is the byte that ends the stuffing, as the check on out[8 +
        // withoutPts[length]] shows.
        plain.pesWithoutPts(0xFC, payload.data(), length);
        auto out = bytesOf(plain);
        ASSERT_EQ(out.size(), 9 + withoutPts[length] + length);
        EXPECT_EQ(out[8], withoutPts[length]);
        // A zero flags byte means no PTS is present.
        EXPECT_EQ(out[7], 0x00);
        EXPECT_EQ(out[8 + withoutPts[length]], 0xFC);  // the end mark closes the stuffing
        // The PES length field counts everything after the 6-byte prefix: the 3 header bytes, the
        // header data and the payload.
        EXPECT_EQ((size_t(out[4]) << 8 | out[5]), 3 + withoutPts[length] + length);
        EXPECT_EQ(out.size() % 4, 0u);

        psmux::PsWriter timed;
        timed.pesWithPts(0, payload.data(), length);
        out = bytesOf(timed);
        ASSERT_EQ(out.size(), 9 + withPts[length] + length);
        EXPECT_EQ(out[8], withPts[length]);
        EXPECT_EQ(out[8 + withPts[length]], 0xF8);
        EXPECT_EQ(out.size() % 4, 0u);
    }
}

TEST(PsWriterTest, MapFieldsAndCrcLeastSignificantByteFirst) {
    psmux::PsWriter writer;
    PsFrameInfo info = {};
    info.year = 2026;
    info.month = 3;
    info.day = 14;
    info.hour = 15;
    info.minute = 9;
    info.second = 26;
    writer.streamMap(0x1B, 0x00123402, info, 1920, 1088);
    const auto map = bytesOf(writer);
    // The map is 84 bytes of fields followed by a 4-byte CRC.
    ASSERT_EQ(map.size(), 88u);
    EXPECT_EQ((std::vector<uint8_t>(map.begin(), map.begin() + 12)),
              (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xBC, 0x00, 0x52, 0xE2, 0xFF, 0x00, 0x24, 0x40, 0x0E}));
    // The year field is the year plus 48, truncated to one byte.
    EXPECT_EQ(map[16], uint8_t(2026 + 48));
    // Month, day, hour, minute and second are packed into bit fields starting at bits 28, 23, 18,
    // 12 and 6, with 0x20 in the low bits, and compared most significant byte first.
    const uint32_t when = (3u << 28) | (14u << 23) | (15u << 18) | (9u << 12) | (26u << 6) | 0x20;
    EXPECT_EQ((std::vector<uint8_t>(map.begin() + 17, map.begin() + 21)),
              (std::vector<uint8_t>{uint8_t(when >> 24), uint8_t(when >> 16), uint8_t(when >> 8), uint8_t(when)}));
    EXPECT_EQ(map[48], 0x1B);
    // The width and height passed to streamMap are expected here, most significant byte first.
    EXPECT_EQ((std::vector<uint8_t>(map.begin() + 58, map.begin() + 62)),
              (std::vector<uint8_t>{0x07, 0x80, 0x04, 0x40}));
    EXPECT_EQ((std::vector<uint8_t>(map.begin() + 62, map.begin() + 72)),
              (std::vector<uint8_t>{0x11, 0x0F, 0xFF, 0x00, 0x1C, 0x21, 0x91, 0xC0, 0x00, 0x0C}));
    // The CRC covers the 84 bytes before it, and the test expects it least significant byte first.
    const uint32_t crc = slowCrc(map.data(), 84);
    EXPECT_EQ((std::vector<uint8_t>(map.begin() + 84, map.end())),
              (std::vector<uint8_t>{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}));
}

TEST(PsWriterTest, CrcMatchesTheStandardCheckValue) {
    const char text[] = "123456789";
    // "123456789" is the standard check input; 0x0376E6E7 is the published check value for
    // CRC-32/MPEG-2.
    EXPECT_EQ(psmux::mpegCrc32(reinterpret_cast<const uint8_t*>(text), 9), 0x0376E6E7u);
}

// A payload beyond the 16-bit PES length continues in further packets: the
// first keeps the PTS and the alignment flag, the rest have neither.
TEST(PsWriterTest, LongPayloadIsSplitOverWellFormedPackets) {
    // Three full pieces plus a remainder of 1234 bytes must come out as exactly four packets.
    std::vector<uint8_t> payload(3 * psmux::PsWriter::kPiece + 1234);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = uint8_t(i * 7);
    }
    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed);
        psmux::PsWriter writer;
        if (timed) {
            writer.pesWithPts(90000, payload.data(), payload.size());
        } else {
            // The first argument is the stuffing end mark, so these packets also carry stream id
            // 0xE0, as checked below.
            writer.pesWithoutPts(0xF8, payload.data(), payload.size());
        }
        const auto out = bytesOf(writer);
        std::vector<uint8_t> joined;
        size_t at = 0;
        int packets = 0;
        while (at < out.size()) {
            ASSERT_LE(at + 9, out.size());
            ASSERT_EQ((std::vector<uint8_t>(out.begin() + long(at), out.begin() + long(at) + 4)),
                      (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xE0}));
            // Each packet's size is the 6-byte prefix plus its length field, which is how the walk
            // steps from one packet to the next.
            const size_t size = 6 + ((size_t(out[at + 4]) << 8) | out[at + 5]);
            EXPECT_EQ(size % 4, 0u);
            // 0x8C and 0x88 differ only in the data-alignment bit, which only the first packet
            // keeps.
            EXPECT_EQ(out[at + 6], packets == 0 ? 0x8C : 0x88);
            EXPECT_EQ(out[at + 7], (timed && packets == 0) ? 0x80 : 0x00);
            // The payload starts after the 9 fixed bytes and the header-data length given in byte
            // 8, which skips the PTS and stuffing.
            const size_t payloadAt = at + 9 + out[at + 8];
            joined.insert(joined.end(), out.begin() + long(payloadAt), out.begin() + long(at + size));
            at += size;
            ++packets;
        }
        EXPECT_EQ(at, out.size());
        EXPECT_EQ(packets, 4);
        EXPECT_EQ(joined, payload);
    }
}

}  // namespace
