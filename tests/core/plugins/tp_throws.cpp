// Offers a provider, then throws out of its connect body: the core's guard
// must turn that into a failed registration, and the offer must be withdrawn.
#include <stdexcept>

#include <ov/plugin_entry.h>

#include "test_provider.h"

namespace {

boost::shared_ptr<VideoDevSDKMaker> make() {
    return testplugin::maker("never", [](VideoDevSDK*) {});
}

bool connect(plugin::Host& host) {
    host.add(new testplugin::MakerProvider(make));
    throw std::runtime_error("connect body failed");
}

}  // namespace

OV_PLUGIN_CONNECT(connect)
