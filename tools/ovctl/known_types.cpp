#include "known_types.h"

#include <ov/avc/file_dec.h>

namespace ovctl {
namespace {

// The "file" type opens its media file with the codec library; opening it
// the same way once more tells what the device layer's empty answer does not.
std::string whyMediaFileFails(const std::string& path) {
    std::string why;
    if (AVC::CreateFileDec(path.c_str(), AVC::FileDecOptions(), &why)) {
        return "";  // it opens now
    }
    return why;
}

struct KnownType {
    const char* type;
    // The management server's types relay streams they do not hand out
    // here; an empty channel is their way of saying so.
    bool liveOnlyInWindow;
    std::string (*whyNoLiveChannel)(const std::string& chan);
};

const KnownType kTypes[] = {
    {"file", false, whyMediaFileFails},
    {"ovsms", true, nullptr},
    {"ova", true, nullptr},
};

const char* const kStreamTypeNames[kLastNamedStreamType + 1] = {
    "H.264 elementary stream",
    "Hikvision device stream",
    "Dahua device stream",
};

const KnownType* find(const std::string& type) {
    for (const KnownType& t : kTypes) {
        if (type == t.type) {
            return &t;
        }
    }
    return nullptr;
}

}  // namespace

bool liveStreamsOnlyInWindow(const std::string& type) {
    const KnownType* t = find(type);
    return t != nullptr && t->liveOnlyInWindow;
}

std::string whyNoLiveChannel(const std::string& type, const std::string& chan) {
    const KnownType* t = find(type);
    return t != nullptr && t->whyNoLiveChannel != nullptr ? t->whyNoLiveChannel(chan) : "";
}

std::string streamTypeName(int32_t streamType) {
    if (streamType >= 0 && streamType <= kLastNamedStreamType) {
        return kStreamTypeNames[streamType];
    }
    return "stream type " + std::to_string(streamType);
}

}  // namespace ovctl
