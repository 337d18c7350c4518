/*
 * Parses an "ova" channel's JSON text into an OvaChanDesc, all or nothing. The reader accepts
 * comments and discards them. Any parse failure, a non-object root or a missing or non-string
 * member gives an empty pointer instead of a partial description.
 */
#include "ova_chan_desc.h"

#include <memory>

#include <json/json.h>

namespace sms {
namespace {

bool member(const Json::Value& root, const char* name, std::string& out) {
    // The root is known to be an object here; on a const jsoncpp value, a missing member reads as
    // a null value, so it fails the isString test.
    const Json::Value& v = root[name];
    if (!v.isString()) {
        return false;
    }
    out = v.asString();
    return true;
}

}  // namespace

boost::shared_ptr<const OvaChanDesc> ParseOvaChanDesc(const char* text) {
    if (text == nullptr) {
        return boost::shared_ptr<const OvaChanDesc>();
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The text is copied once, so the parser gets a begin and end pointer over its whole length.
    const std::string json(text);
    Json::Value root;
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors) || !root.isObject()) {
        return boost::shared_ptr<const OvaChanDesc>();
    }
    boost::shared_ptr<OvaChanDesc> desc(new OvaChanDesc());
    // These checks stop at the first missing or non-string member, and the partly filled desc is
    // dropped.
    if (!member(root, "id", desc->id) || !member(root, "addr", desc->addr) || !member(root, "passw", desc->passw) ||
        !member(root, "type", desc->type) || !member(root, "user", desc->user)) {
        return boost::shared_ptr<const OvaChanDesc>();
    }
    return desc;
}

}  // namespace sms
