/*
 * Loads a stream file whole into memory, checks that it begins with the header, and indexes its
 * packs with a PackScanner, keeping each pack's body offset and clock time. From that index it
 * derives due times per pack that never go backwards, and a loop length, which players read
 * through the PacedStream interface. fromBytes is the only path that builds a PsSource, so each
 * one is indexed and holds at least one pack.
 */
#include "ps_source.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <mpegps/pack_scanner.h>
#include <mpegps/stream_header.h>

namespace hiksim {

std::shared_ptr<const PsSource> PsSource::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open stream file \"" + path + "\"");
    }
    // The extra parentheses stop the declaration from being parsed as a function declaration; the
    // whole file is read.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromBytes(std::move(bytes), path);
}

std::shared_ptr<const PsSource> PsSource::fromBytes(std::vector<uint8_t> bytes, const std::string& name) {
    if (!mpegps::startsWithStreamHeader(bytes.data(), bytes.size())) {
        throw std::runtime_error("\"" + name + "\" does not begin with a 40-byte IMKH header");
    }
    std::shared_ptr<PsSource> source(new PsSource(std::move(bytes), name));
    source->index();
    return source;
}

PsSource::PsSource(std::vector<uint8_t> bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {}

void PsSource::index() {
    // A damaged file still plays from its next good pack: the scanner picks
    // the walk up again there.
    mpegps::PackScanner scanner([this](const mpegps::PackInfo& pack) {
        // Called once for each pack the scanner finds, in file order.
        packs_.push_back(Pack{std::size_t(pack.offset), pack.timeMs()});
    });
    scanner.feed(body(), bodySize());
    scanner.end();
    if (packs_.empty()) {
        throw std::runtime_error("\"" + name_ + "\" holds no program-stream pack");
    }
    // Bytes ahead of the first pack go out with it.
    packs_.front().offset = 0;

    std::vector<int64_t> steps;
    due_.resize(packs_.size());
    for (std::size_t k = 0; k < packs_.size(); ++k) {
        const int64_t t = packs_[k].timeMs - packs_.front().timeMs;
        // Due times are a running maximum: pack times 0, 40, 20, 80 give due times 0, 40, 40, 80.
        due_[k] = k == 0 ? 0 : std::max(due_[k - 1], t);
        // Only forward steps count toward the typical step; a clock that steps back is ignored.
        if (k > 0 && packs_[k].timeMs > packs_[k - 1].timeMs) {
            steps.push_back(packs_[k].timeMs - packs_[k - 1].timeMs);
        }
    }
    // One more typical step after the last pack, so a looping clip keeps its rhythm.
    int64_t step = 40;
    if (!steps.empty()) {
        // The median is found with nth_element. For example, steps 40, 40, 200 give 40, so a
        // single jump does not set the loop step.
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        step = steps[steps.size() / 2];
    }
    // For example, a last due time of 80 with a step of 40 gives a loop of 120 ms.
    loopMs_ = due_.back() + step;
}

std::size_t PsSource::packAt(std::size_t offset) const {
    auto it = std::upper_bound(packs_.begin(), packs_.end(), offset,
                               [](std::size_t off, const Pack& p) { return off < p.offset; });
    // With pack offsets 0, 500, 900, offset 700 finds 900 at index 2 and returns 1. The front
    // offset is 0, so the first branch is taken only for an empty index.
    return it == packs_.begin() ? 0 : std::size_t(it - packs_.begin()) - 1;
}

}  // namespace hiksim
