#pragma once

// Finds the packs of an MPEG-2 program stream (ISO/IEC 13818-1) without
// taking their payload apart: where each pack begins, its clock, and whether
// it carries a system header or stream map (where a player may enter the
// stream). For indexing files and pacing streams; the demultiplexer is what
// takes the payload out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/function.hpp>

#include <mpegps/ps_clock.h>

namespace mpegps {

struct PackInfo {
    uint64_t offset = 0;  // of the pack header, counted from the first byte fed
    uint64_t scr = 0;     // SCR base, 90 kHz
    // a system header or stream map came in the pack
    bool key = false;
    // stream type of the first entry of the pack's stream map; 0 without one
    uint8_t mapStreamType = 0;

    int64_t timeMs() const { return int64_t(clockMs(scr)); }
};

// Push scanner: fed bytes in pieces of any size, it reports every pack once
// the pack has ended (the next pack header, or end()), in order, with the
// same results however the bytes are cut. The stream is walked unit by unit
// along the units' lengths, so start codes inside payload are never taken for
// packs; where a length does not lead to another start code the walk goes on
// byte by byte, so a damaged stream is picked up again at its next good unit.
//
// Not synchronised; the callback must not feed the scanner again.
class PackScanner {
public:
    typedef boost::function<void(const PackInfo&)> PackFn;

    // Bytes held between two feed() calls: at most one unit whose end is not
    // in yet (a 6-byte start code and length, then up to 65535 bytes) and the
    // start code after it. A pack's end needs nothing further, so the bound
    // holds whatever the input, and garbage without start codes holds three
    // bytes at most.
    static constexpr std::size_t kMaxHeldBytes = 6 + 65535 + 4;

    explicit PackScanner(PackFn onPack);

    void feed(const uint8_t* bytes, std::size_t size);
    // The input has ended: units cut short by the end count as damage, and
    // the last pack is reported. The scanner then starts afresh (offsets from
    // 0 again), ready for another stream.
    void end();

    // Packs reported so far.
    uint64_t packs() const { return packs_; }
    // Bytes fed and not yet walked past.
    std::size_t held() const { return held_.size(); }

private:
    std::size_t scan(const uint8_t* bytes, std::size_t size, bool atEnd);
    void reportOpenPack();

    PackFn onPack_;
    std::vector<uint8_t> held_;
    uint64_t heldOffset_ = 0;  // stream offset of held_[0], or of the next byte when nothing is held
    bool packOpen_ = false;
    PackInfo pack_;
    uint64_t packs_ = 0;
};

}  // namespace mpegps
