#pragma once
// Whole files as byte strings, for fixtures and checks.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zr::test {

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes bytes as the whole file, creating missing parent folders; a failure shows in what
// the test reads back.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace zr::test
