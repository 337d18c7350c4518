#pragma once

// The recordings of playback requests, each on the requesting connection
// alone and paced by it: a feed sends ahead only a window of bytes and sends
// more as the client takes them, so a decoder that refuses input slows the
// source down through TCP instead of filling the server's memory.

#include <cstddef>
#include <cstdint>
#include <string>

#include <ov/contracts.h>
#include <boost/shared_ptr.hpp>

#include "media_frame.h"
#include "sim_connection.h"

namespace smssim {

// Bytes a playback may have queued and not yet written.
const std::size_t kPlaybackWindow = 512 * 1024;

// The device's own playback of [start, end) (OV::GetRcdChan); throws what
// the core throws, or std::runtime_error. On the server's thread; the result
// keeps the playback running until released there.
boost::shared_ptr<void> startDevicePlayback(const boost::shared_ptr<SimConnection>& conn, const DeviceKey& key,
                                            const OV::DevTime& start, const OV::DevTime& end);

// A file sent as it is, in blocks of stream type `streamType`: a vendor
// stream's 40-byte "IMKH" header alone first (kind 5), then blocks of kind 4
// whose "pts" is the time of day of sending, as a device's blocks carry it.
// Throws std::runtime_error when the file cannot be read.
boost::shared_ptr<void> startFilePlayback(const boost::shared_ptr<SimConnection>& conn, const std::string& path,
                                          int32_t streamType);

}  // namespace smssim
