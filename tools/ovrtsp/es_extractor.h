#pragma once

// A device's own stream, block by block, to its elementary video frames,
// through our media libraries: a Hikvision program stream (stream type 1)
// through the MPEG-2 demultiplexer, a DHAV stream (2) through its reader;
// kind-1 frames pass as they are.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <ov/contracts.h>

#include "es_frame.h"

namespace ovrtsp {

class EsExtractor {
public:
    typedef std::function<void(const EsFrame&)> Sink;

    virtual ~EsExtractor() = default;
    virtual void feed(const OV::StreamFrame& block, const Sink& out) = 0;
    // The input has ended: frames still held go out.
    virtual void finish(const Sink& out) = 0;
};

// For the first block of a stream; null and *why for one we cannot read.
std::unique_ptr<EsExtractor> MakeEsExtractor(const OV::StreamFrame& first, std::string* why);

}  // namespace ovrtsp
