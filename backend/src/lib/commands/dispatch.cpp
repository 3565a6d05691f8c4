#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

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

// The index of the first byte at or after i that is not ASCII or, with escapes, that JSON
// escapes (a control character, '"', '\\'), found eight bytes at a time: the answers worth
// the trouble are scripts of megabytes.
std::size_t next_special(std::string_view s, std::size_t i, bool escapes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    // Exact in its lowest set bit, which is all that is used.
    auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            std::uint64_t special = w & kHigh;
            if (escapes) {
                special |= ((w - 0x20 * kOnes) & ~w & kHigh) | has_zero(w ^ ('"' * kOnes)) | has_zero(w ^ ('\\' * kOnes));
            }
            if (special != 0) return i + static_cast<std::size_t>(std::countr_zero(special)) / 8;
        }
    }
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || (escapes && (c < 0x20 || c == '"' || c == '\\'))) break;
    }
    return i;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = next_special(s, 0, false); i < s.size(); i = next_special(s, i, false)) {
        const std::size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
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

// Runs a handler and answers once; an escaping exception or an unwritable value still
// yields exactly one answer.
void run_and_answer(const CommandTable::Entry& entry, const CommandCall& call, const Runtime& rt) {
    Answer answer = Error{"internal error"};
    try {
        answer = entry.handler(CommandArgs(call, rt));
        if (answer.ok()) {
            // Invalid UTF-8 in a value makes the writer fail: answer its message instead. Only
            // the offending string is written, so the message is the writer's own.
            if (auto bad = first_invalid_utf8(answer.value())) (void)OrderedJson(*bad).dump();
        }
    } catch (const std::exception& e) {
        answer = Error{e.what()};
    } catch (...) {
        answer = Error{"internal error"};
    }
    call.respond(std::move(answer));
}

}  // namespace

bool dispatch_command(CommandCall call, const Runtime& rt, const CommandTable& table) {
    const CommandTable::Entry* entry = table.find(call.name);
    if (entry == nullptr) return false;
    // Refused before the call is copied into a task or any reader walks it.
    if (const Json* args = std::get_if<Json>(&call.args); args != nullptr && json_deeper_than(*args)) {
        call.respond(Error{too_deep_arguments_message()});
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
    auto respond = [answered, inner = std::move(call.respond)](Answer a) {
        if (!answered->exchange(true)) inner(std::move(a));
    };
    call.respond = respond;
    try {
        rt.spawn_task([entry = *entry, rt, call = std::move(call)]() { run_and_answer(entry, call, rt); });
    } catch (const std::exception& e) {
        respond(Error{std::string("unable to start task: ") + e.what()});
    }
    return true;
}

namespace {

// A string as the JSON writer writes it (same escapes), in runs rather than byte by byte: a
// compiled script of several megabytes is a single string. False, with out unchanged in
// length, when s is not UTF-8.
bool append_json_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.reserve(start + s.size() + s.size() / 8 + 2);
    out += '"';
    std::size_t run = 0;  // s[run, i) is copied at the next escape
    for (std::size_t i = next_special(s, 0, true); i < s.size(); i = next_special(s, i, true)) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(s, i);
            if (n == 0) {
                out.resize(start);
                return false;
            }
            i += n;
            continue;
        }
        out.append(s.data() + run, i - run);
        switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\f': out.append("\\f", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\r': out.append("\\r", 2); break;
            case '\t': out.append("\\t", 2); break;
            default:
                out.append("\\u00", 4);
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
        run = ++i;
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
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
