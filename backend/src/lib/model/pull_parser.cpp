/*
 * Steps through JSON text held in s_ with one shared cursor, i_, turning tokens into strings,
 * booleans and numbers, or passing over whole values nobody wants. A reader expects the cursor on
 * the first byte of its token and leaves it just past the last byte on success, so calls chain in
 * document order. On failure the cursor stays wherever reading stopped, and the error gains a line
 * and column worked out from a byte offset. Callers pick the reader by peeking at the next byte;
 * when that byte does not suit the wanted type, mismatch() builds the message instead.
 */
#include "lib/model/pull_parser.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include "lib/commands/command.hpp"
#include "lib/core/text.hpp"

namespace zr {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Returns -1 for anything that is not a hex digit, which read_hex4 takes as its signal to stop.
int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Error PullParser::fail_at(std::string_view message, std::size_t pos) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < pos; ++k) {
        if (s_[k] == '\n') {
            ++line;
            line_start = k + 1;
        }
    }
    return Error{std::string(message) + " at line " + std::to_string(line) + " column " +
                 std::to_string(pos - line_start)};
}

// Reads exactly four digits, most significant first: 0041 becomes 4 * 16 + 1 = 65. A digit is
// consumed only once it is known to be valid, so the offending byte is still next when the error
// is made.
Status PullParser::read_hex4(std::uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
        int h = hex_value(peek());
        if (h < 0) return fail_peek("unexpected end of hex escape");
        take();
        out = out * 16 + static_cast<std::uint32_t>(h);
    }
    return {};
}

// Decodes a string into out, dropping whatever it held before. The caller must already have seen
// the opening quote, since it is taken unchecked. After a failure out may hold the part decoded so
// far.
Status PullParser::read_string(std::string& out) {
    out.clear();
    take();  // the opening quote
    for (;;) {
        std::size_t run = i_;
        while (run < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[run]);
            // Plain ASCII is copied as one run. Only a quote, a backslash, a control character or
            // a non-ASCII byte ends the run and needs handling of its own.
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(s_.data() + i_, run - i_);
        i_ = run;
        int c = peek();
        if (c == kEof) return fail("EOF while parsing a string");
        if (c == '"') {
            take();
            return {};
        }
        if (c < 0x20) return fail_peek("control character (\\u0000-\\u001F) found while parsing a string");
        if (c >= 0x80) {
            // A length of 0 marks a malformed sequence; otherwise its n bytes are copied through
            // unchanged.
            std::size_t n = utf8_sequence(s_, i_);
            if (n == 0) return fail_peek("invalid unicode code point");
            out.append(s_.data() + i_, n);
            i_ += n;
            continue;
        }
        take();  // the backslash
        int e = peek();
        if (e == kEof) return fail("EOF while parsing a string");
        take();
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                ZR_TRY(read_hex4(cp));
                // A low surrogate has meaning only after a high one, so meeting it first is an
                // error.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("invalid unicode code point");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (peek() != '\\' || i_ + 1 >= s_.size() || s_[i_ + 1] != 'u') {
                        return fail("lone leading surrogate in hex escape");
                    }
                    i_ += 2;
                    std::uint32_t low = 0;
                    ZR_TRY(read_hex4(low));
                    if (low < 0xDC00 || low > 0xDFFF) return fail("invalid unicode code point");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default: return fail("invalid escape");
        }
    }
}

// Decodes in full even though the text is dropped, so a skipped string must meet the same rules as
// a wanted one. Reusing scratch_ saves a fresh buffer per string.
Status PullParser::skip_string() { return read_string(scratch_); }

// Matches byte by byte and does not look at what follows the word; the caller's next step deals
// with that byte.
Status PullParser::read_word(std::string_view word) {
    for (char w : word) {
        int c = peek();
        if (c == kEof) return fail("EOF while parsing a value");
        if (c != static_cast<unsigned char>(w)) return fail_peek("expected ident");
        take();
    }
    return {};
}

// Anything not starting with 't' is tried as "false", so other input fails in read_word. out is
// set only on success.
Status PullParser::read_bool(bool& out) {
    if (peek() == 't') {
        ZR_TRY(read_word("true"));
        out = true;
    } else {
        ZR_TRY(read_word("false"));
        out = false;
    }
    return {};
}

Status PullParser::read_null() { return read_word("null"); }

// Checks the JSON grammar by hand while gathering what is needed to choose a form: an exact 64-bit
// integer with a separate sign, or a double.
Status PullParser::read_number(Number& out) {
    out = Number{};
    const std::size_t start = i_;
    if (peek() == '-') {
        out.negative = true;
        take();
    }
    int c = peek();
    if (c == kEof) return fail("EOF while parsing a value");
    if (!is_digit(c)) return fail_peek("invalid number");
    std::size_t int_digits = 0;  // significant digits before the point
    bool overflow = false;
    std::uint64_t mag = 0;
    if (c == '0') {
        take();
        // A zero may not be followed by more integer digits, so 01 is refused. int_digits stays 0
        // here, which the fraction and range steps below rely on.
        if (is_digit(peek())) return fail_peek("invalid number");
    } else {
        while (is_digit(peek())) {
            auto d = static_cast<std::uint64_t>(peek() - '0');
            // Tests before multiplying. With mag 1844674407370955161, a next digit of 5 still fits
            // and 6 does not. After an overflow mag has wrapped, but it is no longer used.
            if (mag > (UINT64_MAX - d) / 10) overflow = true;
            mag = mag * 10 + d;
            ++int_digits;
            take();
        }
    }
    bool real = false;
    std::size_t frac_zeros = 0;  // zeros right after the point, for a zero integer part
    if (peek() == '.') {
        real = true;
        take();
        if (!is_digit(peek())) return peek() == kEof ? fail("EOF while parsing a value") : fail_peek("invalid number");
        bool leading = int_digits == 0;
        while (is_digit(peek())) {
            if (leading && peek() == '0') ++frac_zeros; else leading = false;
            take();
        }
    }
    long long exponent = 0;
    if (peek() == 'e' || peek() == 'E') {
        real = true;
        take();
        bool neg_exp = false;
        if (peek() == '+' || peek() == '-') {
            neg_exp = peek() == '-';
            take();
        }
        if (!is_digit(peek())) return peek() == kEof ? fail("EOF while parsing a value") : fail_peek("invalid number");
        while (is_digit(peek())) {
            // Stops growing once it reaches nine digits, so an absurdly long exponent cannot
            // overflow, yet the value stays far outside the range of a double.
            if (exponent < 100000000) exponent = exponent * 10 + (peek() - '0');
            take();
        }
        if (neg_exp) exponent = -exponent;
    }
    if (!real && !overflow) {
        constexpr std::uint64_t kMinI64Magnitude = 9223372036854775808ull;
        // Negative integers go down to -9223372036854775808; one lower is kept as a real. Positive
        // ones may use all 64 bits.
        if (!out.negative || mag <= kMinI64Magnitude) {
            out.integer = true;
            out.magnitude = mag;
            return {};
        }
    }
    // Integers beyond 64 bits count as reals, like any number with a fraction or exponent.
    const char* first = s_.data() + start + (out.negative ? 1 : 0);
    const char* last = s_.data() + i_;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike, so the decimal position of the first
        // significant digit decides. 1e400 gives 1 - 0 + 400 = 401 and is an error; 0.001e-400
        // gives 0 - 2 - 400 = -402 and becomes zero.
        long long magnitude = static_cast<long long>(int_digits) - static_cast<long long>(frac_zeros) + exponent;
        if (magnitude > 0) return fail("number out of range");
        v = 0;
    } else if (ec != std::errc() || ptr != last) {
        return fail("invalid number");
    }
    if (!std::isfinite(v)) return fail("number out of range");
    out.real = out.negative ? -v : v;
    return {};
}

// The sign is left off for an integer zero, so -0 is shown as 0.
std::string PullParser::describe_number(const Number& n) {
    if (n.integer) {
        return "integer `" + std::string(n.negative && n.magnitude != 0 ? "-" : "") + std::to_string(n.magnitude) + "`";
    }
    return describe_float(n.real);
}

// Scalars are read in full so the message can show the value found, and a malformed one reports
// its own syntax error rather than a type error. Arrays and objects are named from their opening
// byte alone, without being read.
Error PullParser::mismatch(std::string_view expected) {
    const std::string tail = ", expected " + std::string(expected);
    int c = peek();
    switch (c) {
        case kEof: return fail("EOF while parsing a value");
        case '"': {
            std::string s;
            if (auto st = read_string(s); !st) return std::move(st).take_error();
            return fail("invalid type: " + describe_json(Json(std::move(s))) + tail);
        }
        case 't':
        case 'f': {
            bool b = false;
            if (auto st = read_bool(b); !st) return std::move(st).take_error();
            return fail(std::string("invalid type: boolean `") + (b ? "true" : "false") + "`" + tail);
        }
        case 'n': {
            if (auto st = read_null(); !st) return std::move(st).take_error();
            return fail("invalid type: null" + tail);
        }
        case '[': return fail_peek("invalid type: sequence" + tail);
        case '{': return fail_peek("invalid type: map" + tail);
        default: break;
    }
    if (c == '-' || is_digit(c)) {
        Number n;
        if (auto st = read_number(n); !st) return std::move(st).take_error();
        return fail("invalid type: " + describe_number(n) + tail);
    }
    return fail_peek("expected value");
}

// Takes the '[' and stops at the first element or at ']', leaving the empty-list case to the
// caller.
Status PullParser::open_list() {
    take();
    skip_ws();
    if (at_end()) return fail("EOF while parsing a list");
    return {};
}

// Passes over one complete value, checking its syntax, and leaves what follows it alone. Open
// containers are tracked in a string instead of by recursion, so deep nesting costs a byte per
// level rather than call stack. For {"a":[1,2]} the string goes "o", "oa", back to "o" at ']',
// then empty at '}', which ends the skip.
Status PullParser::skip_value() {
    // One byte per open container: 'a' array, 'o' object.
    std::string open;
    for (;;) {
        // A value must begin here.
        skip_ws();
        int c = peek();
        // Stays true for empty containers as well, since they are finished at once. It turns false
        // only when a container has been opened and its first element is still to come.
        bool scalar_done = true;
        switch (c) {
            case kEof: return fail("EOF while parsing a value");
            case '"': ZR_TRY(skip_string()); break;
            case 't':
            case 'f': {
                bool b = false;
                ZR_TRY(read_bool(b));
                break;
            }
            case 'n': ZR_TRY(read_null()); break;
            case '[':
                ZR_TRY(open_list());
                if (peek() == ']') {
                    take();
                } else {
                    open.push_back('a');
                    scalar_done = false;
                }
                break;
            case '{':
                take();
                skip_ws();
                if (peek() == '}') {
                    take();
                } else {
                    // End of input right after '{' also lands here, and is then reported by the
                    // key step below.
                    open.push_back('o');
                    scalar_done = false;
                }
                break;
            default:
                if (c == '-' || is_digit(c)) {
                    Number n;
                    ZR_TRY(read_number(n));
                } else {
                    return fail_peek("expected value");
                }
        }
        // When scalar_done is false a container was just pushed, so back() is valid. A new object
        // needs its first key before a value can begin.
        bool need_key = !scalar_done && open.back() == 'o';
        // After a value: close containers or move to the next element.
        while (scalar_done && !open.empty()) {
            skip_ws();
            int d = peek();
            if (open.back() == 'a') {
                if (d == ',') {
                    take();
                    skip_ws();
                    // Checked here because the outer loop would otherwise see ']' where a value
                    // should start and give a vaguer message.
                    if (peek() == ']') return fail_peek("trailing comma");
                    break;
                }
                if (d == ']') {
                    take();
                    open.pop_back();
                    // A closed container is itself a finished value of its parent, so the loop
                    // goes on to look for the parent's comma or closing bracket.
                    continue;
                }
                if (d == kEof) return fail("EOF while parsing a list");
                return fail_peek("expected `,` or `]`");
            }
            if (d == ',') {
                take();
                skip_ws();
                if (peek() == '}') return fail_peek("trailing comma");
                need_key = true;
                break;
            }
            if (d == '}') {
                take();
                open.pop_back();
                continue;
            }
            if (d == kEof) return fail("EOF while parsing an object");
            return fail_peek("expected `,` or `}`");
        }
        // Only an empty stack means the outermost value is complete; after a comma or a fresh
        // opening there is at least one container left.
        if (open.empty()) return {};
        if (need_key) {
            skip_ws();
            int k = peek();
            if (k == kEof) return fail("EOF while parsing an object");
            if (k != '"') return fail_peek("key must be a string");
            // Once the key and its colon are consumed, the outer loop starts again on the member's
            // value.
            ZR_TRY(skip_string());
            skip_ws();
            int colon = peek();
            if (colon == kEof) return fail("EOF while parsing an object");
            if (colon != ':') return fail_peek("expected `:`");
            take();
        }
    }
}

}  // namespace zr
