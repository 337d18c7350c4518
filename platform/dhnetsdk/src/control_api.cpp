// The test control of the simulated recorders.
#include <dhnetsdk/dhsim_control.h>

#include <cstring>
#include <string>

#include <ov/vendorsim/control_call.h>

#include "sim_device.h"
#include "world.h"

using dhsim::World;
using vendorsim::ControlCall;
using vendorsim::Refuse;

extern "C" {

// Every call here runs its work as a lambda through ControlCall, which returns the lambda's
// result. Refuse produces the failure result together with its reason.
DHNET_API int32_t DhSim_Reset(void) {
    return ControlCall([] {
        World::get().reset();
        return 0;
    });
}

DHNET_API int32_t DhSim_LoadFile(const char* path) {
    // The result is the count loadFile returns, which is the number of recorders added.
    return ControlCall([=] { return path == nullptr ? Refuse("no path") : World::get().loadFile(path); });
}

DHNET_API int32_t DhSim_AddDevice(const char* deviceJson) {
    return ControlCall([=] {
        if (deviceJson == nullptr) {
            return Refuse("no device");
        }
        // The empty folder argument makes relative stream paths in the object resolve against the
        // working folder rather than a file's folder.
        World::get().addDevice(dhsim::parseDevice(deviceJson, std::string()));
        return 0;
    });
}

DHNET_API int32_t DhSim_RemoveDevice(const char* host, int32_t port) {
    return ControlCall([=] {
        if (host == nullptr) {
            return Refuse("no host");
        }
        // Recorders are keyed by host and port joined with a colon, so host "cam" and port 37777
        // give "cam:37777". The head lookup below builds the same key.
        return World::get().removeDevice(std::string(host) + ":" + std::to_string(port)) ? 0 : Refuse("no such device");
    });
}

DHNET_API int32_t DhSim_FailNext(const char* function, uint32_t error) {
    return ControlCall([=] {
        // Only the prefix is checked: the first 7 characters must be "CLIENT_".
        if (function == nullptr || std::strncmp(function, "CLIENT_", 7) != 0) {
            return Refuse("not a vendor function name");
        }
        World::get().faults().failNext(function, error);
        return 0;
    });
}

DHNET_API void DhSim_ClearFaults(void) {
    // ControlCall's result is dropped because this C function returns nothing.
    ControlCall([] {
        World::get().faults().clear();
        return 0;
    });
}

DHNET_API int32_t DhSim_JournalCount(void) {
    // Narrowing to int32_t fits because the journal keeps at most 100000 entries.
    return ControlCall([] { return int32_t(World::get().journal().count()); });
}

DHNET_API int32_t DhSim_JournalEntry(int32_t index, char* buffer, int32_t size) {
    return ControlCall([=] { return vendorsim::CopyJournalEntry(World::get().journal(), index, buffer, size); });
}

DHNET_API int32_t DhSim_CountCalls(const char* function) {
    return ControlCall(
        [=] { return function == nullptr ? Refuse("no function") : World::get().journal().countCalls(function); });
}

DHNET_API void DhSim_ClearJournal(void) {
    ControlCall([] {
        World::get().journal().clear();
        return 0;
    });
}

DHNET_API int32_t DhSim_ActiveLogins(void) {
    return ControlCall([] { return World::get().activeLogins(); });
}

DHNET_API int32_t DhSim_ActivePlays(void) {
    return ControlCall([] { return World::get().activePlays(); });
}

DHNET_API int64_t DhSim_DeliveredBlocks(int32_t realHandle) {
    // Unlike its neighbours, this call catches exceptions itself and answers -1 for any of them.
    try {
        return World::get().deliveredBlocks(realHandle);
    } catch (...) {
        return -1;
    }
}

DHNET_API int32_t DhSim_ActivePlayBacks(void) {
    return ControlCall([] { return World::get().activePlaybacks(); });
}

DHNET_API int32_t DhSim_ActiveTalks(void) {
    return ControlCall([] { return World::get().activeTalks(); });
}

DHNET_API int32_t DhSim_HeadPosition(const char* host, int32_t port, int32_t channel, double* pan, double* tilt,
                                     double* zoom) {
    return ControlCall([=] {
        if (host == nullptr || pan == nullptr || tilt == nullptr || zoom == nullptr) {
            return Refuse("no host or no place for the position");
        }
        auto head = World::get().head(std::string(host) + ":" + std::to_string(port), channel);
        if (!head) {
            return Refuse("no such device or channel");
        }
        // The position is taken at the current time, so a head still moving reports where it is at
        // this moment.
        const vendorsim::HeadPosition p = head->position(vendorsim::PtzHead::Clock::now());
        *pan = p.pan;
        *tilt = p.tilt;
        *zoom = p.zoom;
        return 0;
    });
}

DHNET_API int64_t DhSim_EscapedExceptions(void) {
    // Reads the pump's shared counter, which the playback's deliver also increments when a
    // receiver throws.
    return vendorsim::StreamPump::escapedExceptions();
}

DHNET_API const char* DhSim_LastMessage(void) {
    // The returned pointer refers to the message string kept by ControlMessage.
    return vendorsim::ControlMessage().c_str();
}

}  // extern "C"
