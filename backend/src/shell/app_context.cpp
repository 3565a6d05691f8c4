#include "shell/app_context.hpp"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "shell/embedded_table.hpp"

namespace zr {

namespace {

SemanticVersion parse_version(std::string_view text) {
    SemanticVersion v;
    int* parts[] = {&v.major, &v.minor, &v.patch};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t end = text.find('.', pos);
        if (i == 2) end = text.size();
        if (end == std::string_view::npos) throw std::runtime_error("invalid version `" + std::string(text) + "`");
        std::string_view digits = text.substr(pos, end - pos);
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) {
            throw std::runtime_error("invalid version `" + std::string(text) + "`");
        }
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
        if (ec != std::errc() || p != digits.data() + digits.size()) {
            throw std::runtime_error("invalid version `" + std::string(text) + "`");
        }
        pos = end + 1;
    }
    return v;
}

}  // namespace

AppContext build_app_context() {
    AppContext ctx;
    ctx.product_name = "Lumatrope Zirerir";
    ctx.identifier = "com.tessellink.zirerir";
    ctx.version = parse_version(ZIRERIR_VERSION);
    ctx.window = WindowConfig{"main", "/index.html", "Zirerir", 1280, 800, 1280, 800, false};
    ctx.files = embedded_page_files();
    return ctx;
}

}  // namespace zr
