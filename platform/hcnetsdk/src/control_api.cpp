// The test control of the simulated recorders.
#include <hcnetsdk/hiksim_control.h>

#include <cstring>
#include <string>

#include <ov/vendorsim/control_call.h>

#include "device_ops.h"
#include "stream_pump.h"
#include "world.h"

using hiksim::World;

using vendorsim::ControlCall;
using vendorsim::Refuse;

extern "C" {

// Both the world and the device-ops state are reset, so head positions, clock offsets, talk counts
// and decoder records from earlier tests are also forgotten.
HCNET_API int32_t HikSim_Reset(void) {
    return ControlCall([] {
        World::get().reset();
        hiksim::DeviceOps::get().reset();
        return 0;
    });
}

HCNET_API int32_t HikSim_LoadFile(const char* path) {
    return ControlCall([=] { return path == nullptr ? Refuse("no path") : World::get().loadFile(path); });
}

HCNET_API int32_t HikSim_AddDevice(const char* deviceJson) {
    return ControlCall([=] {
        if (deviceJson == nullptr) {
            return Refuse("no device");
        }
        // The parsed device gets no base folder, so its relative stream paths resolve against the
        // working folder, unlike LoadFile, which uses the file's own folder.
        World::get().addDevice(hiksim::parseDevice(deviceJson, std::string()));
        return 0;
    });
}

HCNET_API int32_t HikSim_RemoveDevice(const char* host, int32_t port) {
    return ControlCall([=] {
        if (host == nullptr) {
            return Refuse("no host");
        }
        return World::get().removeDevice(std::string(host) + ":" + std::to_string(port)) ? 0 : Refuse("no such device");
    });
}

HCNET_API int32_t HikSim_FailNext(const char* function, uint32_t error) {
    return ControlCall([=] {
        // The 8 compared characters are exactly the "NET_DVR_" prefix, so only names with the
        // vendor prefix can have a failure queued.
        if (function == nullptr || std::strncmp(function, "NET_DVR_", 8) != 0) {
            return Refuse("not a vendor function name");
        }
        World::get().faults().failNext(function, error);
        return 0;
    });
}

// The function returns void, so the lambda's 0 is discarded.
HCNET_API void HikSim_ClearFaults(void) {
    ControlCall([] {
        World::get().faults().clear();
        return 0;
    });
}

HCNET_API int32_t HikSim_JournalCount(void) {
    return ControlCall([] { return int32_t(World::get().journal().count()); });
}

HCNET_API int32_t HikSim_JournalEntry(int32_t index, char* buffer, int32_t size) {
    return ControlCall([=] { return vendorsim::CopyJournalEntry(World::get().journal(), index, buffer, size); });
}

HCNET_API int32_t HikSim_CountCalls(const char* function) {
    return ControlCall(
        [=] { return function == nullptr ? Refuse("no function") : World::get().journal().countCalls(function); });
}

HCNET_API void HikSim_ClearJournal(void) {
    ControlCall([] {
        World::get().journal().clear();
        return 0;
    });
}

HCNET_API int32_t HikSim_ActiveLogins(void) {
    return ControlCall([] { return World::get().activeLogins(); });
}

HCNET_API int32_t HikSim_ActivePlays(void) {
    return ControlCall([] { return World::get().activePlays(); });
}

HCNET_API int64_t HikSim_DeliveredBlocks(int32_t realHandle) {
    // This call is not wrapped in ControlCall; any exception becomes -1 right here. The header
    // also gives -1 for a handle that is not a running play.
    try {
        return World::get().deliveredBlocks(realHandle);
    } catch (...) {
        return -1;
    }
}

HCNET_API int64_t HikSim_EscapedExceptions(void) {
    // The StreamPump counter is read directly, with no control wrapper.
    return hiksim::StreamPump::escapedExceptions();
}

HCNET_API int32_t HikSim_BreakNextDownload(int64_t afterBytes) {
    return ControlCall([=] {
        // Every negative value is folded to -1, which takes back a pending break. For example, -5
        // acts the same as -1.
        World::get().breakNextDownload(afterBytes < 0 ? -1 : afterBytes);
        return 0;
    });
}

HCNET_API const char* HikSim_LastMessage(void) {
    // The text is whatever ControlMessage holds, and the header describes it as per calling
    // thread.
    return vendorsim::ControlMessage().c_str();
}

}  // extern "C"
