#pragma once
// Appending lines to a generated program: spaces for indentation, LF at the end.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace zr::brs {

// A part of a line: text, or a whole number in decimal. A char array is a string literal,
// its length known without counting.
template <class T>
void piece(std::string& out, const T& part) {
    if constexpr (std::is_array_v<T>) {
        out.append(part, std::extent_v<T> - 1);
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, int>);
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, part).ptr);
    } else {
        out.append(std::string_view(part));
    }
}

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
