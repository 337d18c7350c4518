/*
 * Gives tests one private temporary folder plus whole-file writes and reads. TempDir makes the
 * folder on its first call, under TMPDIR or /tmp, and a static object's destructor removes it with
 * its contents at program exit; WriteFile places every file there.
 */
#include <pstest/stream_files.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pstest {

const std::string& TempDir() {
    // removed with everything in it when the test program ends
    struct Folder {
        std::string path;
        Folder() {
            const char* base = std::getenv("TMPDIR");
            // mkdtemp replaces XXXXXX in place, so path's own buffer is passed.
            path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/hiksim.XXXXXX";
            if (mkdtemp(&path[0]) == nullptr) {
                throw std::runtime_error("cannot make a temporary folder");
            }
        }
        ~Folder() {
            std::error_code ignored;
            // Errors are ignored because this runs at exit, where a throw would end the program.
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = TempDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable path gives an empty vector, not an error.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace pstest
