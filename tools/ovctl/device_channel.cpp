/*
 * Fills a DeviceChannel from five command-line options, requiring the type and channel and leaving
 * an absent address, user or password empty.
 */
#include "device_channel.h"

namespace ovctl {

DeviceChannel parseDeviceChannel(Args& args) {
    DeviceChannel d;
    d.type = args.require("--type");
    d.addr = args.value("--addr").value_or("");
    d.user = args.value("--user").value_or("");
    d.pass = args.value("--pass").value_or("");
    d.chan = args.require("--chan");
    return d;
}

}  // namespace ovctl
