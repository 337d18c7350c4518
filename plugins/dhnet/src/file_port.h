#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>

namespace dahua {

// The player port of a local recording, open on its file and playing.
// Releasing it stops the port, closes the file and gives the port back.
class FilePort : boost::noncopyable {
public:
    explicit FilePort(int32_t port) : port_(port) {}
    ~FilePort();

    int32_t Port() const { return port_; }

private:
    const int32_t port_;
};

}  // namespace dahua
