#pragma once
// An archive made by libzip directly, in memory, for inputs our own writer never produces.
#include <string>
#include <vector>

#include <zip.h>

namespace zr::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false;  // no compression, so a flipped byte reaches the CRC check
};

inline std::string zip_bytes(const std::vector<ZipEntry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
    zip_source_keep(buf);
    for (const auto& e : entries) {
        zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t i = zip_file_add(za, e.name.c_str(), s, 0);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
    }
    zip_close(za);
    zip_source_open(buf);
    zip_stat_t st;
    zip_source_stat(buf, &st);
    std::string out(st.size, '\0');
    zip_source_read(buf, out.data(), out.size());
    zip_source_close(buf);
    zip_source_free(buf);
    zip_error_fini(&err);
    return out;
}

}  // namespace zr::test
