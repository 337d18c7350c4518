/*
 * Opens a decoder channel's pull of a simulated recorder's live stream. open logs in to the World
 * with the source's host, port, user and password, then starts live play on the chosen channel
 * with onData as the data callback, passing the session's raw pointer as the callback's user
 * value. The destructor undoes both in reverse order: it stops the play before it logs out.
 */
#include "decoder_session.h"

#include <cstring>

#include "world.h"

namespace hiksim {

namespace {

// A text field of a source description, which need not be terminated.
std::string field(const char* text, std::size_t size) {
    // strnlen stops at the first NUL or after size bytes, so a field that fills its whole array
    // without a terminator still yields at most size characters.
    return std::string(text, strnlen(text, size));
}

}  // namespace

std::shared_ptr<DecoderSession> DecoderSession::open(const HcStreamSource& source) {
    // only sources of our own make can be ours
    if (source.factoryType != HC_FACTORY_HIKVISION) {
        return nullptr;
    }
    const std::string host = field(source.host, sizeof source.host);
    std::shared_ptr<DecoderSession> session(new DecoderSession());
    HcDeviceInfo info;
    World& world = World::get();
    if (world.login(host, source.port, field(source.user, sizeof source.user),
                    field(source.password, sizeof source.password), info, session->userId_) != HC_ERR_NONE) {
        return nullptr;
    }
    HcPreviewInfo preview;
    std::memset(&preview, 0, sizeof preview);
    preview.channel = int32_t(source.channel);
    // Only a stream type of exactly 1 selects stream 1; any other value, such as 2, falls back to
    // 0.
    preview.streamType = source.streamType == 1 ? 1 : 0;
    if (world.startLive(session->userId_, preview, &DecoderSession::onData, session.get(), session->handle_) !=
        HC_ERR_NONE) {
        session->handle_ = -1;  // the destructor logs out
        return nullptr;
    }
    session->source_ = host + ":" + std::to_string(source.port) + " channel " + std::to_string(source.channel);
    return session;
}

DecoderSession::~DecoderSession() {
    World& world = World::get();
    if (handle_ != -1) {
        world.stopLive(handle_);
    }
    if (userId_ != -1) {
        world.logout(userId_);
    }
}

void DecoderSession::onData(int32_t, uint32_t, uint8_t*, uint32_t, void* user) {
    static_cast<DecoderSession*>(user)->blocks_.fetch_add(1);
}

}  // namespace hiksim
