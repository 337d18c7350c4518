#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>

#include <ov/contracts.h>

namespace hik {

// The PlayCtrl port of a local recording, open on its file and playing into
// the window given at opening. Releasing it closes the file and frees the port.
class FilePort : boost::noncopyable {
public:
    FilePort(int32_t port, OV::WindowHandle window) : port_(port), window_(window) {}
    ~FilePort();

    int32_t Port() const { return port_; }
    OV::WindowHandle Window() const { return window_; }

private:
    const int32_t port_;
    const OV::WindowHandle window_;
};

}  // namespace hik
