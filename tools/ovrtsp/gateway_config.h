#pragma once

// What the gateway serves and how: from the command line and a JSON file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ovrtsp {

// A device channel as the core opens it.
struct ChannelSpec {
    std::string type;
    std::string addr;
    std::string user;
    std::string password;
    std::string chan;

    std::string describe() const;  // for the log, without the password
};

struct RtspUser {
    std::string name;
    std::string password;
};

struct GatewayConfig {
    std::string bind = "0.0.0.0";
    uint16_t port = 8554;                         // 0: any free port
    std::map<std::string, ChannelSpec> channels;  // by name
    std::vector<RtspUser> users;                  // none: no authentication
    int lingerMs = 5000;                          // a live device channel stays open this long after its last viewer
    int stallMs = 3000;                           // a live channel silent this long is taken for lost and opened again
    int openTimeoutMs = 10000;                    // how long a request waits for a device's first picture
    // Live frames a viewer may have waiting before it loses frames up to the next key frame.
    std::size_t queueFrames = 256;
    std::size_t queueBytes = 8u << 20;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "NAME=TYPE,ADDR,USER,PASSWORD,CHAN"; the channel (the last field) may hold commas.
std::pair<std::string, ChannelSpec> ParseChannelOption(const std::string& text);

// Reads a JSON configuration over base; throws UsageError with the reason.
GatewayConfig ParseGatewayConfigJson(const std::string& json, GatewayConfig base);
GatewayConfig LoadGatewayConfigFile(const std::string& path, GatewayConfig base);

// The command line (without argv[0]); --config first whatever its place,
// then the other options in order.
GatewayConfig ParseGatewayArgs(const std::vector<std::string>& args);

extern const char* const kGatewayUsage;

}  // namespace ovrtsp
