#pragma once

#include <string>

#include <ov/contracts.h>

namespace rtsp {

// Where RTSP listens unless the address names another port.
extern const char* const kDefaultPort;

// One stream of one camera, as FFmpeg's RTSP client is asked for it.
//
// The channel text of a ChanOpt is
//     main-path [ "|" sub-path ] [ "#" option { "," option } ]
// a path being the part of the camera's URL after host and port, with its
// query ("Streaming/Channels/101", "cam/realmonitor?channel=1&subtype=0").
// The sub stream is the second path; a camera given one path has one stream,
// and its sub stream is that one. The options: "tcp" (the default) carries
// the media inside the RTSP connection, "udp" in datagrams of their own. "|"
// and "#" are free for this because neither stands unescaped in a URL path
// that goes to the camera.
struct RtspTarget {
    std::string url;      // for FFmpeg: with the user and password, escaped
    std::string shown;    // for people: the URL without the password
    std::string address;  // host:port
    std::string user;
    bool udp = false;
};

// Throws OV::ovnexception -1 with what is wrong and how to mend it when the
// options cannot name a stream (no address, a bad port, an unknown option, a
// whole URL where the path belongs).
RtspTarget RtspTargetOf(const OV::ChanOpt& opt, bool sub);

// Every byte but the unreserved ones of RFC 3986 as %XX: a user name or
// password holding ":", "@" or "/" must not be read as a part of the URL.
std::string PercentEncoded(const std::string& text);

}  // namespace rtsp
