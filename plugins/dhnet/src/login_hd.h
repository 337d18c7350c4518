#pragma once

#include <cstdint>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <ov/pluginkit/host_chans.h>

namespace dahua {

using OV::pluginkit::ChansImp;

// The channels of a recorder as the core lists them: for channel i (from 0)
// the name is the text of i and the id the text of i + 1.
boost::shared_ptr<ChansImp> MakeChans(int32_t count);

// One vendor login, shared by every channel and handle that needs the
// recorder. The last holder's release logs out, on whichever thread that happens.
class LoginHD : boost::noncopyable {
public:
    LoginHD(int32_t loginId, boost::shared_ptr<ChansImp> chans);
    ~LoginHD();

    int32_t loginId() const { return loginId_; }
    const ChansImp& chans() const { return *chans_; }

private:
    int32_t loginId_;
    boost::shared_ptr<ChansImp> chans_;
};

}  // namespace dahua
