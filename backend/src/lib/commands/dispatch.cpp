#include <charconv>
#include <cstdint>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "lib/commands/command.hpp"
#include "lib/commands/string_reply.hpp"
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
    auto v = member(key);
    if (!v) return std::move(v).take_error();
    return *v;
}

Result<Json*> CommandArgs::member(std::string_view key) const {
    if (std::holds_alternative<Bytes>(call_.args)) {
        return Error{frame(key, "command " + call_.name + " expected a value for key " + std::string(key) +
                                    " but the IPC call used a bytes payload")};
    }
    Json& obj = std::get<Json>(call_.args);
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
    entries_.emplace(std::move(name), Entry{thread, std::move(handler), {}});
}

void CommandTable::add_string(std::string name, CommandThread thread, StringHandler handler) {
    if (entries_.count(name) != 0) throw std::logic_error("command `" + name + "` registered twice");
    entries_.emplace(std::move(name), Entry{thread, {}, std::move(handler)});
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

// The first string (value or key) of v that is not UTF-8, found without writing v out.
std::optional<std::string> first_invalid_utf8(const OrderedJson& v) {
    switch (v.type()) {
        case OrderedJson::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            if (is_valid_utf8(s)) return std::nullopt;
            return s;
        }
        case OrderedJson::value_t::array:
            for (const auto& item : v) {
                if (auto bad = first_invalid_utf8(item)) return bad;
            }
            return std::nullopt;
        case OrderedJson::value_t::object:
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!is_valid_utf8(it.key())) return it.key();
                if (auto bad = first_invalid_utf8(it.value())) return bad;
            }
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace

std::string answer_text(Answer answer) {
    if (answer.ok() && answer.value().is_string()) {
        if (std::string& s = answer.value().get_ref<std::string&>(); make_string_reply(s)) return std::move(s);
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
// throws the writer's own error instead of being replaced. A string value is escaped and
// checked in one pass.
std::string checked_answer_text(Answer& answer) {
    if (!answer.ok()) return answer_text(Error{answer.error()});
    OrderedJson& value = answer.value();
    if (value.is_string()) {
        std::string& s = value.get_ref<std::string&>();
        if (!make_string_reply(s)) (void)value.dump();  // throws
        return std::move(s);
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
void run_and_answer(const CommandTable::Entry& entry, CommandCall& call, const Runtime& rt) {
    Answer answer = Error{"internal error"};
    std::optional<std::string> text;
    try {
        if (entry.string_handler) {
            Result<StringAnswer> r = entry.string_handler(CommandArgs(call, rt));
            if (!r) {
                answer = Error{r.error()};
            } else if (!r->reply) {
                answer = OrderedJson(std::move(r->text));
            } else if (call.respond_text) {
                text = std::move(r->text);  // the whole reply, written by the handler
            }  // a reply text for a caller that takes none: "internal error" stands
        } else {
            answer = entry.handler(CommandArgs(call, rt));
        }
        if (!text && call.respond_text) {
            text = checked_answer_text(answer);
        } else if (!text && answer.ok()) {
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
    if (const Json* args = std::get_if<Json>(&call.args);
        args != nullptr && !call.depth_checked && json_deeper_than(*args)) {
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
        rt.spawn_task([entry = *entry, rt, call = std::move(call)]() mutable { run_and_answer(entry, call, rt); });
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
