/*
 * Cuts a text into views of the caller's buffer, which must outlive them.
 */
#include "config/text_lines.hpp"

namespace zr {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // An unterminated last line keeps its carriage return: "b\r" stays "b\r".
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return out;
}

}  // namespace zr
