#pragma once
// Appending lines to a generated program: spaces for indentation, LF at the end. The program
// is written either as it is or already escaped as the contents of a JSON string: a command
// that answers it to the page then makes no second pass over megabytes of text.
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "lib/core/json_escape.hpp"

namespace zr::brs {

// A fixed text of the generator in both forms, made at compile time: "…"_t. Its length is a
// constant, so that appending it costs no more than appending the literal itself.
struct Fixed {
    std::string_view plain;
    std::string_view json;
};

template <std::size_t N>
struct FixedChars {
    char c[N]{};
    constexpr FixedChars(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) c[i] = s[i];
    }
};

// A fixed text by its plain length, which is a constant where it is appended. Texts of one
// length share a type, so that the lines written with them share their code.
template <std::size_t N, std::size_t J>
struct FixedOf {
    const char* plain;
    const char* json;
    static constexpr std::size_t json_size = J;
    constexpr operator Fixed() const { return {std::string_view(plain, N), std::string_view(json, J)}; }
};

template <FixedChars S>
struct FixedText {
    static constexpr std::size_t plain_size = sizeof S.c - 1;
    static constexpr std::size_t json_size = json_escaped_size(std::string_view(S.c, plain_size));
    static constexpr std::array<char, json_size> json = json_escaped<json_size>(std::string_view(S.c, plain_size));
    static constexpr FixedOf<plain_size, json_size> value{S.c, json.data()};
};

inline namespace literals {
// A reference, passed on as the literal's own address would be.
template <FixedChars S>
constexpr const FixedOf<FixedText<S>::plain_size, FixedText<S>::json_size>& operator""_t() {
    return FixedText<S>::value;
}
}  // namespace literals

// One of two fixed texts.
inline Fixed either(bool first, Fixed a, Fixed b) { return first ? a : b; }

// A text already in the form of the script it goes to (made once for many uses).
struct Written {
    std::string_view text;
};

// A name the generator made (html1, video2Stream, rss3_show): letters, digits and '_', the
// same in both forms.
struct Ident {
    std::string_view text;
};

// The script as it is (Json false), or as the contents of a JSON string (Json true).
template <bool Json>
class ScriptOf {
public:
    static constexpr bool json = Json;

    void reserve(std::size_t n) { text_.reserve(n); }
    // False once a text that is not UTF-8 was written in the JSON form.
    bool utf8() const { return utf8_; }
    void not_utf8() { utf8_ = false; }
    std::string& text() { return text_; }

    template <std::size_t N, std::size_t J>
    void fixed(const FixedOf<N, J>& f) {
        if constexpr (Json) {
            text_.append(f.json, J);
        } else {
            text_.append(f.plain, N);
        }
    }
    void fixed(const Fixed& f) { text_.append(Json ? f.json : f.plain); }
    void written(std::string_view s) { text_.append(s); }
    // Text made at run time, from the design or from texts built of it.
    void runtime(std::string_view s) {
        if constexpr (Json) {
            if (!append_json_escaped(text_, s)) utf8_ = false;
        } else {
            text_.append(s);
        }
    }
    template <class T>
    void number(T v) {
        char buf[24];
        text_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }
    void spaces(std::size_t n) { text_.append(n, ' '); }
    void newline() {
        if constexpr (Json) {
            text_.append("\\n", 2);
        } else {
            text_.push_back('\n');
        }
    }
    // s in this script's form.
    static std::string form_of(std::string_view s) {
        if constexpr (!Json) {
            return std::string(s);
        } else {
            std::string out;
            out.reserve(s.size() + s.size() / 8);
            append_json_escaped(out, s);
            return out;
        }
    }

private:
    std::string text_;
    bool utf8_ = true;
};

using PlainScript = ScriptOf<false>;
using JsonScript = ScriptOf<true>;

template <class T>
struct IsFixedOf : std::false_type {};
template <std::size_t N, std::size_t J>
struct IsFixedOf<FixedOf<N, J>> : std::true_type {};

// A part of a line: a fixed text, a whole number in decimal, or a text made at run time. A
// bare string literal is refused: it would be escaped on every call instead of once.
template <class Out, class T>
inline void piece(Out& out, const T& part) {
    if constexpr (IsFixedOf<T>::value || std::is_same_v<T, Fixed>) {
        out.fixed(part);
    } else if constexpr (std::is_same_v<T, Written>) {
        out.written(part.text);
    } else if constexpr (std::is_same_v<T, Ident>) {
        assert(json_escaped_size(part.text) == part.text.size());
        out.written(part.text);
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, int>);
        out.number(part);
    } else {
        static_assert(!std::is_array_v<T>, "write a fixed text as \"...\"_t");
        out.runtime(std::string_view(part));
    }
}

template <class Out, class... Parts>
void line(Out& out, int indent, const Parts&... parts) {
    out.spaces(static_cast<std::size_t>(indent));
    (piece(out, parts), ...);
    out.newline();
}

// Same, with the indentation given as text.
template <class Out, class... Parts>
void line_at(Out& out, std::string_view indent, const Parts&... parts) {
    out.written(indent);
    (piece(out, parts), ...);
    out.newline();
}

template <class Out>
void blank(Out& out) {
    out.newline();
}

// Plays a stream once in a video window, rotated when a rotation literal is given.
template <class Out>
void play_once(Out& out, int indent, Ident player, Ident stream, std::string_view rot) {
    if (rot.empty()) {
        line(out, indent, player, ".PlayFile({ rtsp: "_t, stream, ", loopmode: \"noloop\" })"_t);
    } else {
        line(out, indent, player, ".PlayFile({ rtsp: "_t, stream, ", transform: "_t, rot, ", loopmode: \"noloop\" })"_t);
    }
}

}  // namespace zr::brs
