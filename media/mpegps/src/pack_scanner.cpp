#include <mpegps/pack_scanner.h>

#include <algorithm>

#include "start_code.h"

namespace mpegps {

using detail::findStartCode;
using detail::isStartCode;
using detail::kNoStartCode;

PackScanner::PackScanner(PackFn onPack) : onPack_(std::move(onPack)) {}

void PackScanner::feed(const uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (held_.empty()) {
        // nothing held over: walk the caller's bytes where they lie and keep
        // only the tail that is not complete yet
        const std::size_t walked = scan(bytes, size, false);
        held_.assign(bytes + walked, bytes + size);
        heldOffset_ += walked;
        return;
    }
    held_.insert(held_.end(), bytes, bytes + size);
    const std::size_t walked = scan(held_.data(), held_.size(), false);
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(walked));
    heldOffset_ += walked;
}

void PackScanner::end() {
    scan(held_.data(), held_.size(), true);
    reportOpenPack();
    held_.clear();
    heldOffset_ = 0;
}

void PackScanner::reportOpenPack() {
    if (packOpen_) {
        packOpen_ = false;
        ++packs_;
        onPack_(pack_);
    }
}

// Walks from the first byte; returns how many bytes it is past (the rest
// waits for more input). atEnd: nothing follows, so the end of the bytes is
// the end of the last unit, and a unit cut short is damage.
std::size_t PackScanner::scan(const uint8_t* bytes, std::size_t size, bool atEnd) {
    std::size_t i = 0;
    while (size - i >= 4) {
        const uint8_t* unit = bytes + i;
        if (!isStartCode(unit)) {
            const std::size_t next = findStartCode(bytes, i + 1, size - 3);
            if (next == kNoStartCode) {
                // the last three bytes may begin a start code
                return atEnd ? size : size - 3;
            }
            i = next;
            continue;
        }
        const uint8_t id = unit[3];
        if (id == 0xBA) {
            if (size - i < kPackHeaderMinBytes || size - i < packHeaderLength(unit)) {
                return atEnd ? size : i;
            }
            reportOpenPack();
            packOpen_ = true;
            pack_ = PackInfo();
            pack_.offset = heldOffset_ + i;
            pack_.scr = scrBase(unit);
            i += packHeaderLength(unit);
            continue;
        }
        if (id < 0xBA) {
            // a start code of the video inside payload we were not walking along
            ++i;
            continue;
        }
        if (size - i < 6) {
            return atEnd ? size : i;
        }
        const std::size_t length = unitLength(unit);
        const std::size_t next = i + length;
        bool followed;
        if (next + 4 <= size) {
            followed = isStartCode(bytes + next);
        } else if (!atEnd) {
            return i;  // the unit or the start code after it is not in yet
        } else {
            followed = next == size;
        }
        if (!followed) {
            ++i;
            continue;
        }
        if (packOpen_ && (id == 0xBB || id == 0xBC)) {
            pack_.key = true;
            if (id == 0xBC) {
                pack_.mapStreamType = mapFirstStreamType(unit, length);
            }
        }
        i = next;
    }
    return atEnd ? size : i;
}

}  // namespace mpegps
