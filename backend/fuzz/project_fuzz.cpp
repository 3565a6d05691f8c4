// A .sig file from anywhere: the ZIP reader, design.json and the images it may carry.
// An input that starts like a ZIP archive is read as it is; any other input is cut into
// design.json, a background entry and overlay.png (split at 0xFF) and packed here, so the
// fuzzer reaches the design and image rules past the archive's checksums.
#include <system_error>

#include "fuzz_target.hpp"
#include "lib/project/project_file.hpp"
#include "scratch_dir.hpp"
#include "support/zip_bytes.hpp"

namespace {

std::string pack(const std::vector<std::string>& f) {
    // The background's name follows the first byte, so both forms are met.
    const std::string bg = !f[1].empty() && (f[1][0] & 1) ? "bg.jpg" : "bg.png";
    std::vector<zr::test::ZipEntry> entries{{"design.json", f[0], true}};
    if (!f[1].empty()) entries.push_back({bg, f[1], true});
    if (!f[2].empty()) entries.push_back({"overlay.png", f[2], true});
    return zr::test::zip_bytes(entries);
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
