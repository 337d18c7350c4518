/*
 * Builds the GBK notice texts once, in function-local statics, and paints them into a window
 * through ovwin::paintText. A window handle of 0 makes both painters return without drawing.
 */
#include "window_notice.h"

#include <cstdio>

#include <ov/text/gbk.h>
#include <ov/window/text_painter.h>

namespace sms {

// Sixteen bytes hold any int32 with its sign; the static head and tail are converted on the first
// call only.
std::string decoderRefusedWindowText(int32_t streamType) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(streamType));
    static const std::string head = ovtext::utf8ToGbk("解码器[");
    static const std::string tail = ovtext::utf8ToGbk("]设置显示句柄！");
    return head + number + tail;
}

const std::string& decodeFailedText() {
    static const std::string text = ovtext::utf8ToGbk("解码输出异常");
    return text;
}

const std::string& retryText() {
    static const std::string text = ovtext::utf8ToGbk("视频暂时不可访问，正在重试......");
    return text;
}

void paintMessage(OV::WindowHandle wnd, const std::string& gbk) {
    if (wnd == 0) {
        return;
    }
    ovwin::TextStyle style;
    style.text = {255, 255, 255};
    style.background = {0, 0, 0};
    ovwin::paintText(wnd, gbk, style);
}

void paintRetryNotice(OV::WindowHandle wnd) {
    if (wnd == 0) {
        return;
    }
    ovwin::TextStyle style;
    style.text = {255, 0, 0};
    style.background = {0, 0, 0};
    // Blacks out the whole client area rather than only the line box that paintMessage gets.
    style.fillClient = true;
    ovwin::paintText(wnd, retryText(), style);
}

}  // namespace sms
