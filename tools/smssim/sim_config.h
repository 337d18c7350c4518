#pragma once

// What the simulated management server knows and how it answers. Everything
// here can also be changed while the server runs (SimServer's setters).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace smssim {

struct SimUser {
    std::string name;
    std::string password;
};

// One entry of a record-search answer.
struct SimRecord {
    std::string st;  // "YYYY-MM-DD hh:mm:ss"
    std::string et;
    int64_t size = 0;
    bool sizeAsInt32 = false;  // a malformed entry: "size" as int32 ends the client's list
};

struct SimDb {
    std::string addr = "127.0.0.1";
    std::string name = "ovdb";
    std::string user = "sa";
    std::string password = "secret";
    std::string port = "1433";
    bool portAsInt32 = false;  // send "dbport" as an int32 element instead of text
};

enum class RetcodeFault { None, Missing, WrongType };

// How the server answers one function code.
struct AnswerScript {
    int delayMs = 0;  // -1: never answer
    bool retcodeSet = false;
    int32_t retcode = 0;  // replaces the computed result when retcodeSet
    RetcodeFault fault = RetcodeFault::None;
    // Pads the answer document with a binary element to exactly this many
    // bytes (0: no padding).
    uint32_t padTo = 0;
    // When set, these bytes go out instead of the answer, as they are.
    bool rawSet = false;
    std::vector<uint8_t> raw;
};

// A channel id of fcodes 4, 7, 11 and 13 and the device channel behind it.
// A playback of it streams `playbackFile` when that is set, else the
// device's own playback of the range.
struct SimChannel {
    std::string devtype;  // device-type key of the core: "file", "hik", ...
    std::string addr;
    std::string user;
    std::string password;
    std::string chan;          // channel number, or the media file of "file"
    std::string playbackFile;  // sent as it is, in blocks, paced by the client
    int32_t playbackType = 1;  // the "st" of those blocks
};

// How much media one client may have waiting before its frames are dropped
// (live) or the source is held back (playback).
struct RelayLimits {
    std::size_t queueFrames = 256;
    std::size_t queueBytes = 8u << 20;
};

// Faults of the stream connections, counted per connection in media frames
// sent to it (0: off).
struct StreamFaults {
    uint64_t dropAfterFrames = 0;   // close the connection after this many
    uint64_t stallAfterFrames = 0;  // then stop writing to it for stallMs
    int stallMs = 20000;
    int restartPauseMs = 0;  // how long a restart leaves the port closed
};

struct SimConfig {
    std::string bind = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port (kept across restarts)
    std::vector<SimUser> users{{"admin", "12345"}};
    int32_t badLoginCode = 1;  // retcode for an unknown user or a wrong password
    int32_t refuseLogin = 0;   // non-zero: every login is refused with this code
    bool heartbeatAnswers = true;
    SimDb db;
    std::vector<SimRecord> records;
    std::map<int32_t, AnswerScript> answers;     // by fcode
    bool recordRequests = true;                  // off for long runs (benchmarks): the record grows with every frame
    std::map<std::string, SimChannel> channels;  // by channel id
    RelayLimits relay;
    StreamFaults streamFaults;
};

// Reads a JSON configuration (comments allowed) over the defaults; throws
// std::runtime_error with the reason.
SimConfig loadSimConfig(const std::string& path, SimConfig base = SimConfig());
SimConfig parseSimConfig(const std::string& json, SimConfig base = SimConfig());

}  // namespace smssim
