/*
 * Tries the machine id files in order and returns the first that still has text after trimming; a
 * blank file counts as absent.
 */
#include "platform/machine_key.hpp"

#include <cerrno>

#include "platform/files.hpp"

namespace zr::platform {

Result<std::string> read_machine_id() {
    std::string first_error;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        auto text = read_file(path);
        if (!text) {
            if (first_error.empty()) first_error = text.error();
            continue;
        }
        std::string id = std::move(*text);
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ' || id.back() == '\r')) id.pop_back();
        if (!id.empty()) return id;
    }
    // The first read error wins; ENOENT stands in when the files were read but blank.
    return Error{first_error.empty() ? os_error_text(ENOENT) : first_error};
}

}  // namespace zr::platform
