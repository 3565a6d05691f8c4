#include "shell/splash_colour.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zr {

namespace {

double to_srgb_channel(double linear) {
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return std::clamp(v, 0.0, 1.0);
}

// One number of an oklch() value; a trailing "%" divides by 100.
std::optional<double> number(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return std::nullopt;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    if (!s.empty() && s.front() == '%') {
        v /= 100;
        s.remove_prefix(1);
    }
    return v;
}

}  // namespace

Rgb oklch_to_srgb(double l, double c, double h) {
    const double rad = h * M_PI / 180;
    const double a = c * std::cos(rad), b = c * std::sin(rad);
    const double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
    const double L = l_ * l_ * l_, M = m_ * m_ * m_, S = s_ * s_ * s_;
    return {to_srgb_channel(4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S),
            to_srgb_channel(-1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S),
            to_srgb_channel(-0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S)};
}

std::optional<Rgb> splash_colour(std::string_view stylesheet, std::string_view theme, bool dark) {
    const std::string selector = "[data-theme=" + std::string(theme) + "]{";
    const auto start = stylesheet.find(selector);
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rule = stylesheet.substr(start + selector.size());
    rule = rule.substr(0, rule.find('}'));
    const std::string property = dark ? "--color-surface-900:" : "--color-surface-50:";
    const auto at = rule.find(property);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = rule.substr(at + property.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (value.substr(0, 6) != "oklch(") return std::nullopt;
    value.remove_prefix(6);
    auto l = number(value);
    auto c = number(value);
    auto h = number(value);
    if (!l || !c || !h) return std::nullopt;
    return oklch_to_srgb(*l, *c, *h);
}

}  // namespace zr
