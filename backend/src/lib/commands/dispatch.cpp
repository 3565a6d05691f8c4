#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/commands/command.hpp"
#include "lib/core/json_depth.hpp"
#include "lib/core/text.hpp"

namespace zr {

std::string describe_float(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, ec == std::errc() ? end : buf);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // n: inf, nan
    return "floating point `" + text + "`";
}

std::string describe_json(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: return describe_float(v.get<double>());
        case Json::value_t::string: {
            std::string out = "string \"";
            for (char c : v.get_ref<const std::string&>()) {
                switch (c) {
                    case '"': out += "\\\""; break;
                    case '\\': out += "\\\\"; break;
                    case '\n': out += "\\n"; break;
                    case '\r': out += "\\r"; break;
                    case '\t': out += "\\t"; break;
                    default: out += c;
                }
            }
            return out + "\"";
        }
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "bytes";
    }
}

std::string too_deep_arguments_message() {
    return "command arguments nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

std::string CommandArgs::frame(std::string_view key, std::string_view cause) const {
    return "invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + std::string(cause);
}

Result<const Json*> CommandArgs::value(std::string_view key) const {
    if (std::holds_alternative<Bytes>(call_.args)) {
        return Error{frame(key, "command " + call_.name + " expected a value for key " + std::string(key) +
                                    " but the IPC call used a bytes payload")};
    }
    const Json& obj = std::get<Json>(call_.args);
    if (obj.is_object()) {
        auto it = obj.find(key);
        if (it != obj.end()) return &*it;
    }
    return Error{frame(key, "command " + call_.name + " missing required key " + std::string(key))};
}

Result<std::string> CommandArgs::text(std::string_view key) const {
    auto v = value(key);
    if (!v) return std::move(v).take_error();
    if (!(*v)->is_string()) return Error{frame(key, "invalid type: " + describe_json(**v) + ", expected a string")};
    return (*v)->get<std::string>();
}

void CommandTable::add(std::string name, CommandThread thread, CommandHandler handler) {
    if (entries_.count(name) != 0) throw std::logic_error("command `" + name + "` registered twice");
    entries_.emplace(std::move(name), Entry{thread, std::move(handler)});
}

const CommandTable::Entry* CommandTable::find(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : entries_) out.push_back(k);
    return out;
}

namespace {

// Scanning blocks of bytes at once: the answers worth the trouble are scripts of megabytes.
// Each test gives a mask with one bit per byte of the block, the lowest set bit for the
// first byte found. Plain ASCII is bytes below 0x80; with escapes, a control character,
// '"' and '\\' are found as well (JSON escapes them).
#if defined(__SSE2__)
constexpr std::size_t kBlock = 32;
inline unsigned non_ascii_mask(const char* p) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(q))) |
           static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(q + 1))) << 16;
}
inline unsigned special_mask16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed bytes: below 0x20 are the controls and every byte from 0x80 up.
    const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, slash))));
}
inline unsigned special_mask(const char* p) { return special_mask16(p) | special_mask16(p + 16) << 16; }
// Whether none of the 64 bytes at p is above 0x7F.
inline bool ascii64(const char* p) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                     _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
    return _mm_movemask_epi8(any) == 0;
}
#else
constexpr std::size_t kBlock = 8;
inline bool is_special(unsigned char c) { return c >= 0x80 || c < 0x20 || c == '"' || c == '\\'; }
inline unsigned non_ascii_mask(const char* p) {
    unsigned m = 0;
    for (std::size_t k = 0; k < kBlock; ++k) m |= (static_cast<unsigned char>(p[k]) >= 0x80 ? 1u : 0u) << k;
    return m;
}
inline unsigned special_mask(const char* p) {
    unsigned m = 0;
    for (std::size_t k = 0; k < kBlock; ++k) m |= (is_special(static_cast<unsigned char>(p[k])) ? 1u : 0u) << k;
    return m;
}
inline bool ascii64(const char* p) {
    for (std::size_t k = 0; k < 64; k += kBlock) {
        if (non_ascii_mask(p + k) != 0) return false;
    }
    return true;
}
#endif

bool valid_utf8(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        while (i + 64 <= n && ascii64(p + i)) i += 64;
        if (i + kBlock <= n) {
            const unsigned m = non_ascii_mask(p + i);
            if (m == 0) {
                i += kBlock;
                continue;
            }
            i += static_cast<std::size_t>(std::countr_zero(m));
        } else if (static_cast<unsigned char>(p[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8_sequence(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// The first string (value or key) of v that is not UTF-8, found without writing v out.
std::optional<std::string> first_invalid_utf8(const OrderedJson& v) {
    switch (v.type()) {
        case OrderedJson::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            if (valid_utf8(s)) return std::nullopt;
            return s;
        }
        case OrderedJson::value_t::array:
            for (const auto& item : v) {
                if (auto bad = first_invalid_utf8(item)) return bad;
            }
            return std::nullopt;
        case OrderedJson::value_t::object:
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!valid_utf8(it.key())) return it.key();
                if (auto bad = first_invalid_utf8(it.value())) return bad;
            }
            return std::nullopt;
        default: return std::nullopt;
    }
}

// What the JSON writer writes for each ASCII byte it escapes: its length (0: not escaped)
// and the text, padded so that it is always copied whole.
struct Escape {
    unsigned char length;
    char text[7];
};
constexpr std::array<Escape, 128> kEscapes = [] {
    std::array<Escape, 128> t{};
    constexpr char kHex[] = "0123456789abcdef";
    for (unsigned c = 0; c < 0x20; ++c) t[c] = {6, {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF], 0}};
    t['"'] = {2, {'\\', '"'}};
    t['\\'] = {2, {'\\', '\\'}};
    t['\b'] = {2, {'\\', 'b'}};
    t['\f'] = {2, {'\\', 'f'}};
    t['\n'] = {2, {'\\', 'n'}};
    t['\r'] = {2, {'\\', 'r'}};
    t['\t'] = {2, {'\\', 't'}};
    return t;
}();

// A string as the JSON writer writes it (same escapes), written block by block: a compiled
// script of several megabytes is a single string. False, with out unchanged, when s is not
// UTF-8.
bool append_json_string(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    const char* p = s.data();
    const std::size_t n = s.size();
    // A block writes at most six bytes for each of its own, and its copies run a block past
    // what they keep.
    constexpr std::size_t kStep = 6 * kBlock + kBlock;
    // Room is reserved for the text and a few escapes at once, but made (zero-filled) a piece
    // at a time, so that each piece is written over while it is still in the cache.
    constexpr std::size_t kPiece = 64 * 1024;
    out.reserve(start + n + n / 16 + 2 + kStep);
    char* d = out.data() + start;
    char* end = d;
    auto room = [&] {
        if (static_cast<std::size_t>(end - d) >= kStep) return;
        const auto used = static_cast<std::size_t>(d - out.data());
        const std::size_t cap = out.capacity();
        std::size_t want = std::min(out.size() + kPiece, cap);
        if (want - used < kStep) want = used + std::max(kPiece, cap / 2);
        out.resize(want);
        d = out.data() + used;
        end = out.data() + out.size();
    };
    // Writes the special byte at i (escaped, or a whole UTF-8 sequence); its length in s, 0
    // when the bytes there are not UTF-8.
    auto special = [&](std::size_t i) -> std::size_t {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            const std::size_t len = utf8_sequence(s, i);
            std::memcpy(d, p + i, len);
            d += len;
            return len;
        }
        const Escape& e = kEscapes[c];
        if (e.length == 0) {
            *d++ = static_cast<char>(c);
        } else {
            std::memcpy(d, &e.text, sizeof e.text);
            d += e.length;
        }
        return 1;
    };
    room();
    *d++ = '"';
    std::size_t i = 0;
    // Whole blocks while a copy of a block from anywhere in this one stays inside s: each
    // special byte of the block is taken in turn, with the plain bytes before it copied as
    // one block (only they are kept).
    while (i + 2 * kBlock <= n) {
        room();
        unsigned m = special_mask(p + i);
        if (m == 0) {
            std::memcpy(d, p + i, kBlock);
            d += kBlock;
            i += kBlock;
            continue;
        }
        std::size_t at = 0;  // the first byte of the block not yet written
        do {
            const auto k = static_cast<std::size_t>(std::countr_zero(m));
            std::memcpy(d, p + i + at, kBlock);
            d += k - at;
            const std::size_t len = special(i + k);
            if (len == 0) {
                out.resize(start);
                return false;
            }
            at = k + len;
            // A UTF-8 sequence may end past this block: its bytes are written already.
            m = at >= kBlock ? 0 : m & (~0u << at);
        } while (m != 0);
        if (at < kBlock) {
            std::memcpy(d, p + i + at, kBlock);
            d += kBlock - at;
            at = kBlock;
        }
        i += at;
    }
    while (i < n) {
        room();
        if (i + kBlock <= n) {
            const unsigned m = special_mask(p + i);
            std::memcpy(d, p + i, kBlock);  // the bytes before the first special one stay
            if (m == 0) {
                d += kBlock;
                i += kBlock;
                continue;
            }
            const auto k = static_cast<std::size_t>(std::countr_zero(m));
            d += k;
            i += k;
        }
        const std::size_t len = special(i);
        if (len == 0) {
            out.resize(start);
            return false;
        }
        i += len;
    }
    room();
    *d++ = '"';
    out.resize(static_cast<std::size_t>(d - out.data()));
    return true;
}

}  // namespace

std::string answer_text(Answer answer) {
    if (answer.ok() && answer.value().is_string()) {
        std::string out = "{\"ok\":";
        if (append_json_string(out, answer.value().get_ref<const std::string&>())) {
            out += '}';
            return out;
        }
    }
    // Moved in, not listed in braces: a brace list would copy a large answer once more.
    OrderedJson wrapped = OrderedJson::object();
    if (answer.ok()) {
        wrapped["ok"] = std::move(answer).value();
    } else {
        wrapped["err"] = answer.error();
    }
    return wrapped.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

namespace {

// The reply text of an answer as the JSON writer makes it, except that invalid UTF-8 in a value
// throws the writer's own error instead of being replaced. A string value, a script of
// megabytes, is checked as it is written.
std::string checked_answer_text(Answer& answer) {
    if (!answer.ok()) return answer_text(Error{answer.error()});
    OrderedJson& value = answer.value();
    if (value.is_string()) {
        std::string out = "{\"ok\":";
        if (!append_json_string(out, value.get_ref<const std::string&>())) (void)value.dump();  // throws
        out += '}';
        return out;
    }
    OrderedJson wrapped = OrderedJson::object();
    wrapped["ok"] = std::move(value);
    return wrapped.dump();
}

void answer_call(const CommandCall& call, Answer answer) {
    if (call.respond_text) {
        call.respond_text(answer_text(std::move(answer)));
    } else {
        call.respond(std::move(answer));
    }
}

// Runs a handler and answers once; an escaping exception or an unwritable value still
// yields exactly one answer.
void run_and_answer(const CommandTable::Entry& entry, const CommandCall& call, const Runtime& rt) {
    Answer answer = Error{"internal error"};
    std::optional<std::string> text;
    try {
        answer = entry.handler(CommandArgs(call, rt));
        if (call.respond_text) {
            text = checked_answer_text(answer);
        } else if (answer.ok()) {
            // Invalid UTF-8 in a value makes the writer fail: answer its message instead. Only
            // the offending string is written, so the message is the writer's own.
            if (auto bad = first_invalid_utf8(answer.value())) (void)OrderedJson(*bad).dump();
        }
    } catch (const std::exception& e) {
        answer = Error{e.what()};
        text.reset();
    } catch (...) {
        answer = Error{"internal error"};
        text.reset();
    }
    if (text) {
        call.respond_text(std::move(*text));
    } else {
        answer_call(call, std::move(answer));
    }
}

}  // namespace

bool dispatch_command(CommandCall call, const Runtime& rt, const CommandTable& table) {
    const CommandTable::Entry* entry = table.find(call.name);
    if (entry == nullptr) return false;
    // Refused before the call is copied into a task or any reader walks it.
    if (const Json* args = std::get_if<Json>(&call.args); args != nullptr && json_deeper_than(*args)) {
        answer_call(call, Error{too_deep_arguments_message()});
        return true;
    }
    if (entry->thread == CommandThread::Loop || !rt.spawn_task) {
        run_and_answer(*entry, call, rt);
        return true;
    }
    // The task owns its call, its handler and a copy of the seams: nothing of the caller's
    // frame or table is used later. Only the first answer goes through, so a task that
    // could not be started is answered here and never again.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto once = [answered](auto inner) {
        return [answered, inner = std::move(inner)](auto reply) {
            if (!answered->exchange(true)) inner(std::move(reply));
        };
    };
    if (call.respond_text) {
        call.respond_text = once(std::move(call.respond_text));
    } else {
        call.respond = once(std::move(call.respond));
    }
    // Kept here too: the call moves into the task, which may be gone when starting it fails.
    CommandCall responders;
    responders.respond_text = call.respond_text;
    responders.respond = call.respond;
    try {
        rt.spawn_task([entry = *entry, rt, call = std::move(call)]() { run_and_answer(entry, call, rt); });
    } catch (const std::exception& e) {
        answer_call(responders, Error{std::string("unable to start task: ") + e.what()});
    }
    return true;
}

const CommandTable& command_table() {
    static const CommandTable table = [] {
        CommandTable t;
        register_shell_commands(t);
        register_project_commands(t);
        register_compiler_commands(t);
        register_player_commands(t);
        register_online_commands(t);
        register_feedback_commands(t);
        return t;
    }();
    return table;
}

}  // namespace zr
