#pragma once

// Stream files for tests that hand a file to the code under test.

#include <cstdint>
#include <string>
#include <vector>

namespace pstest {

// A folder of its own under the temporary folder, made on first use and
// removed when the program ends.
const std::string& TempDir();
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace pstest
