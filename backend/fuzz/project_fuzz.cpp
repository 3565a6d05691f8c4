// A .sig file from anywhere: the ZIP reader, design.json and the images it may carry.
// An input that starts like a ZIP archive is read as it is; any other input is cut into
// design.json, a background entry and overlay.png (split at 0xFF) and packed here, so the
// fuzzer reaches the design and image rules past the archive's checksums.
#include <system_error>

#include <zip.h>

#include "fuzz_target.hpp"
#include "lib/project/project_file.hpp"
#include "scratch_dir.hpp"

namespace {

std::string pack(const std::vector<std::string>& f) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
    zip_source_keep(buf);
    // The background's name follows the first byte, so both forms are met.
    const std::string bg = !f[1].empty() && (f[1][0] & 1) ? "bg.jpg" : "bg.png";
    const std::pair<std::string, const std::string*> entries[] = {{"design.json", &f[0]}, {bg, &f[1]}, {"overlay.png", &f[2]}};
    for (const auto& [name, data] : entries) {
        if (data->empty() && name != "design.json") continue;
        zip_source_t* s = zip_source_buffer(za, data->data(), data->size(), 0);
        zip_int64_t i = zip_file_add(za, name.c_str(), s, 0);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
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

}  // namespace

ZR_FUZZ_TARGET(project) {
    using namespace zr;
    namespace fs = std::filesystem;
    const fs::path store = fuzz::scratch_dir() / "backgrounds";
    std::error_code ec;
    fs::remove_all(store, ec);
    const std::string_view input = fuzz::as_text(data, size);
    const std::string archive = input.substr(0, 2) == "PK" ? std::string(input) : pack(fuzz::fields(input, 3));
    auto design = read_project(archive, ImageStore{store, [] { return std::int64_t{1000}; }});
    if (!design) {
        if (design.error().empty()) fuzz::violated("a refusal says why");
        return 0;
    }
    // Nothing outside the store can come in through an opened project.
    for (const std::string* p : {&design->background.image_path, &design->overlay.image_path}) {
        if (p->empty()) continue;
        const fs::path image(*p);
        if (image.parent_path() != store || !fs::is_regular_file(image, ec)) {
            fuzz::violated("an opened design names no image but the store's", *p);
        }
    }
    return 0;
}
