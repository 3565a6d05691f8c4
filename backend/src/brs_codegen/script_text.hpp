#pragma once
// Appending lines to a generated program: spaces for indentation, LF at the end.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr::brs {

inline void piece(std::string& out, std::string_view s) { out.append(s); }
inline void piece(std::string& out, const std::string& s) { out.append(s); }
inline void piece(std::string& out, const char* s) { out.append(s); }
inline void piece(std::string& out, std::int64_t n) { out.append(std::to_string(n)); }
inline void piece(std::string& out, std::uint32_t n) { out.append(std::to_string(n)); }
inline void piece(std::string& out, int n) { out.append(std::to_string(n)); }

template <class... Parts>
void line(std::string& out, int indent, const Parts&... parts) {
    out.append(static_cast<std::size_t>(indent), ' ');
    (piece(out, parts), ...);
    out += '\n';
}

// Same, with the indentation given as text.
template <class... Parts>
void line_at(std::string& out, std::string_view indent, const Parts&... parts) {
    out.append(indent);
    (piece(out, parts), ...);
    out += '\n';
}

inline void blank(std::string& out) { out += '\n'; }

// Plays a stream once in a video window, rotated when a rotation literal is given.
inline void play_once(std::string& out, int indent, std::string_view player, std::string_view stream,
                      std::string_view rot) {
    if (rot.empty()) {
        line(out, indent, player, ".PlayFile({ rtsp: ", stream, ", loopmode: \"noloop\" })");
    } else {
        line(out, indent, player, ".PlayFile({ rtsp: ", stream, ", transform: ", rot, ", loopmode: \"noloop\" })");
    }
}

}  // namespace zr::brs
