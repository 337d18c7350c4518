#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace sms {

// The device behind the server that an "ova" channel text describes.
struct OvaChanDesc {
    std::string id;    // channel name on the device
    std::string addr;  // device address
    std::string passw;
    std::string type;  // device type as the server knows it
    std::string user;
};

// Reads a JSON object (comments allowed) with the five string members "id",
// "addr", "passw", "type" and "user". Empty when the text is no such object:
// it does not parse, lacks a member or holds something else than a string
// there, so a mistyped description is refused instead of asking the server for
// a device with empty texts.
boost::shared_ptr<const OvaChanDesc> ParseOvaChanDesc(const char* text);

}  // namespace sms
