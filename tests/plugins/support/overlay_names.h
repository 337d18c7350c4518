#pragma once

// Channel-name overlays that a record's 32-byte name cannot hold whole, for
// the tests of every make's overlay: GBK names (two bytes a character) are
// cut between whole characters, whichever way they travel.

#include <string>
#include <vector>

namespace ovtest {

struct OverlayNameCase {
    bool throughSetOsd;  // else written into the recorder's record as it is
    std::string name;    // up to 32 bytes, unterminated at 32
    std::string stored;  // the record's name as the recorder then keeps it
    std::string read;    // the name GetOsd gives
};

inline std::vector<OverlayNameCase> OverlayNameCases() {
    // GBK "门口" eight times: 16 characters in 32 bytes, no room for a terminator
    std::string gate;
    for (int i = 0; i < 8; ++i) {
        gate += "\xc3\xc5\xbf\xda";
    }
    const std::string gate15 = gate.substr(0, 30);
    return {
        {true, std::string(32, 'N'), std::string(31, 'N'), std::string(31, 'N')},
        {true, gate, gate15, gate15},
        {true, "A" + gate.substr(0, 31), "A" + gate15, "A" + gate15},
        {false, gate, gate, gate15},
        {false, "Camera 2", "Camera 2", "Camera 2"},
    };
}

}  // namespace ovtest
