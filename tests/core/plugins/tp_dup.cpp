// Built twice (TP_DUP_MARK 1 and 2): two plug-ins registering the same key.
#include "test_provider.h"

namespace {
// g++ 12 at -O3 reports Boost.Function's copy of its whole small-object
// buffer as a read of uninitialised bytes when the stored lambda is empty and
// fills none of them: a false report from inlining, silenced for these
// assignments only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
boost::shared_ptr<VideoDevSDKMaker> make() {
    return testplugin::maker("dup", [](VideoDevSDK* sdk) {
        sdk->EnumHostChan = [](OV::HostOpt*, NodeCallback) { return int32_t(TP_DUP_MARK); };
    });
}
#pragma GCC diagnostic pop

}  // namespace

OV_PLUGIN_ENTRY {
    host.add(new testplugin::MakerProvider(make));
    return true;
}
