// Runs a harness once over each stored input: fuzz_replay HARNESS (FILE | FOLDER)...
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_target.hpp"

namespace zr::fuzz {

namespace {
// Harnesses register while static objects are being initialised, in no fixed order across source
// files. A static inside the function is built at the first call, so the map exists whichever
// comes first.
std::map<std::string, Body>& harnesses() {
    static std::map<std::string, Body> m;
    return m;
}
}  // namespace

// A second harness of the same name replaces the first.
void register_harness(const char* name, Body body) { harnesses()[name] = body; }

}  // namespace zr::fuzz

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HARNESS (FILE | FOLDER)...\n", argv[0]);
        return 2;
    }
    auto found = zr::fuzz::harnesses().find(argv[1]);
    if (found == zr::fuzz::harnesses().end()) {
        std::fprintf(stderr, "no harness named %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path p = argv[i];
        if (fs::is_directory(p)) {
            // Only the folder's own files are taken; subfolders are not entered.
            for (const auto& e : fs::directory_iterator(p)) {
                if (e.is_regular_file()) inputs.push_back(e.path());
            }
        } else if (fs::is_regular_file(p)) {
            inputs.push_back(p);
        } else {
            std::fprintf(stderr, "no input at %s\n", p.c_str());
            return 2;
        }
    }
    // A folder is listed in no particular order; sorting makes runs repeatable.
    std::sort(inputs.begin(), inputs.end());
    // An empty folder is an error, so that a run which tested nothing can't pass.
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    for (const auto& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Printed before the run: when a violation aborts the process, the last path shown is the
        // input that caused it.
        std::fprintf(stderr, "%s\n", p.c_str());
        found->second(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed through %s\n", inputs.size(), argv[1]);
    return 0;
}
