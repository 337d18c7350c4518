#pragma once

// The files a run writes besides its summary (recordings and snapshots):
// checked before the run, so that a path that cannot be written is not found
// only after it, and reported after it from what landed on disk.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include <ov/contracts.h>

namespace ovctl {

// Throws when `path` cannot be written. Nothing is truncated; a file made for
// the check is removed again. With regularOnly the path must be a regular
// file (a recording: its length afterwards is how a write that failed during
// the run shows).
void checkWritable(const std::string& path, const char* option, bool regularOnly);

// Whether a live decoder's recording holds all that was given to it; empty
// when it does, else what is missing. The decoder's calls report no write
// error (a failed write ends the recording there), so the file itself is
// asked: the H.264 decoder records a program stream of one pack a frame, the
// vendors' decoders the bytes as they came after a header of their own.
std::string recordingShortfall(const std::string& path, int32_t streamType, long long bytes, long long frames);

// The following print "  snapshot: ..." or "  recording: ..." to standard
// output, or what went wrong to standard error as "ovctl <command>: ...", and
// give the exit code.

// The picture a decoder captured, written to `path`.
int writeSnapshot(const char* command, const std::string& path, const boost::shared_ptr<OV::JpegData>& jpeg);
// A picture the device layer wrote to `path` itself, with its answer.
int reportSnapshotFile(const char* command, const std::string& path, int32_t answer);
// A recording the device layer wrote to `path` itself; `notStarted` says why
// when it never began.
int reportRecordingFile(const char* command, const std::string& path, bool started, const std::string& notStarted);

}  // namespace ovctl
