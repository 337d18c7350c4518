#pragma once

// The server resources a channel, handle record or iterator holds: each ends
// its resource when the last holder lets go.

#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "sms_login.h"

namespace sms {

class RealPlayHD : boost::noncopyable {
public:
    RealPlayHD(int32_t handle, boost::shared_ptr<LoginHD> login) : handle_(handle), login_(login) {}
    // stops the stream before the login may end
    ~RealPlayHD();

    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
    boost::shared_ptr<LoginHD> login_;
};

class PlayBackHD : boost::noncopyable {
public:
    explicit PlayBackHD(int32_t handle) : handle_(handle) {}
    ~PlayBackHD();

    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
};

}  // namespace sms

class FindIdHD : boost::noncopyable {
public:
    explicit FindIdHD(int32_t handle) : handle_(handle) {}
    ~FindIdHD();

    int32_t handle() const { return handle_; }

private:
    int32_t handle_;
};
