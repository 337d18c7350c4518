#include "recordings.h"

#include "pack_retime.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace hiksim {
namespace {

bool leapYear(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int64_t daysInMonth(int64_t y, int64_t m) {
    static const int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

bool hasPacks(const Recording& r) {
    return r.source && !r.source->packs().empty() && r.source->loopMs() > 0;
}

}  // namespace

int64_t civilSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

bool toSeconds(const HcTime& t, int64_t& seconds) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.year > 9999) {
        return false;
    }
    seconds = civilSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return true;
}

HcTime toHcTime(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y = 0, m = 0, d = 0;
    civilFromDays(days, y, m, d);
    HcTime t;
    t.year = uint32_t(y);
    t.month = uint32_t(m);
    t.day = uint32_t(d);
    t.hour = uint32_t(rest / 3600);
    t.minute = uint32_t(rest / 60 % 60);
    t.second = uint32_t(rest % 60);
    return t;
}

int64_t parseTimeText(const std::string& text) {
    HcTime t{};
    char tail = 0;
    int64_t seconds = 0;
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6 ||
        !toSeconds(t, seconds)) {
        throw std::runtime_error("\"" + text + "\" is not a time \"YYYY-MM-DD hh:mm:ss\"");
    }
    return seconds;
}

RangeCursor::RangeCursor(std::vector<Recording> recordings, int64_t fromMs, int64_t toMs)
    : fromMs_(fromMs), toMs_(toMs) {
    for (Recording& r : recordings) {
        if (hasPacks(r) && r.begin * 1000 < toMs && r.end * 1000 > fromMs) {
            recordings_.push_back(std::move(r));
        }
    }
}

const uint8_t* RangeCursor::header() const {
    // a range whose recordings hold no pack inside it has nothing to send
    RangeCursor probe(*this);
    Block block;
    return probe.next(block) ? recordings_[probe.recording_].source->header() : nullptr;
}

bool RangeCursor::next(Block& block) {
    while (recording_ < recordings_.size()) {
        const Recording& r = recordings_[recording_];
        const PsSource& s = *r.source;
        const int64_t beginMs = r.begin * 1000;
        const int64_t from = std::max(fromMs_, beginMs);
        const int64_t to = std::min(toMs_, r.end * 1000);
        if (!positioned_) {
            // straight to the pass holding the range's start
            pass_ = (from - beginMs) / s.loopMs();
            pack_ = 0;
            positioned_ = true;
        }
        while (pack_ < s.packs().size()) {
            const std::size_t i = pack_++;
            const int64_t at = beginMs + pass_ * s.loopMs() + s.dueMs(i);
            if (at >= to) {
                break;
            }
            if (at < from) {
                continue;
            }
            const std::size_t offset = s.packs()[i].offset;
            const std::size_t end = i + 1 < s.packs().size() ? s.packs()[i + 1].offset : s.bodySize();
            block = Block{s.body() + offset, end - offset, at};
            if (pass_ > 0) {
                retimed_.assign(block.data, block.data + block.size);
                retimePack(retimed_.data(), retimed_.size(), uint64_t(pass_ * s.loopMs()) * 90);
                block.data = retimed_.data();
            }
            return true;
        }
        if (pack_ >= s.packs().size() && beginMs + (pass_ + 1) * s.loopMs() < to) {
            ++pass_;
            pack_ = 0;
            continue;
        }
        ++recording_;
        positioned_ = false;
    }
    return false;
}

uint64_t rangeBytes(const std::vector<Recording>& recordings, int64_t fromMs, int64_t toMs) {
    RangeCursor cursor(recordings, fromMs, toMs);
    if (cursor.header() == nullptr) {
        return 0;
    }
    uint64_t total = PsSource::kHeaderSize;
    RangeCursor::Block block;
    while (cursor.next(block)) {
        total += block.size;
    }
    return total;
}

uint64_t recordingBytes(const Recording& recording) {
    return rangeBytes({recording}, recording.begin * 1000, recording.end * 1000);
}

}  // namespace hiksim
