// A .sig file from anywhere: the ZIP reader, design.json and the images it may carry.
#include <system_error>

#include "fuzz_target.hpp"
#include "lib/project/project_file.hpp"
#include "scratch_dir.hpp"

ZR_FUZZ_TARGET(project) {
    using namespace zr;
    namespace fs = std::filesystem;
    const fs::path store = fuzz::scratch_dir() / "backgrounds";
    std::error_code ec;
    fs::remove_all(store, ec);
    auto design = read_project(fuzz::as_text(data, size), ImageStore{store, [] { return std::int64_t{1000}; }});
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
