#pragma once
// The page's built files, compiled into the program Brotli-compressed, each file by itself.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zr {

struct EmbeddedFile {
    const char* key;  // path within the build output, beginning with "/"
    const unsigned char* data;
    std::size_t size;
};

// The file an app-scheme path names ("/" is the host page; query and fragment ignored),
// decompressed; nullopt for an unknown path or a damaged entry.
std::optional<std::string> embedded_file(std::span<const EmbeddedFile> table, std::string_view path);

// Content type from the file name's extension.
std::string content_type_for(std::string_view path);

}  // namespace zr
