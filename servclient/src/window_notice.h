#pragma once

// The notices a stream paints over its window, one centred line each, in GBK.

#include <cstdint>
#include <string>

#include <ov/contracts.h>

namespace sms {

// "decoder [type] could not take the window"
std::string decoderRefusedWindowText(int32_t streamType);
// "decoding failed"
const std::string& decodeFailedText();
// "video temporarily unavailable, retrying"
const std::string& retryText();

// A decoder's or the core's message: light text on its own dark line box.
void paintMessage(OV::WindowHandle wnd, const std::string& gbk);
// The re-connection notice: red text, the whole window black behind it.
void paintRetryNotice(OV::WindowHandle wnd);

}  // namespace sms
