#include <charconv>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "lib/commands/command.hpp"
#include "lib/core/json_depth.hpp"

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

// Runs a handler and answers once; an escaping exception or an unwritable value still
// yields exactly one answer.
void run_and_answer(const CommandTable::Entry& entry, const CommandCall& call, const Runtime& rt) {
    Answer answer = Error{"internal error"};
    try {
        answer = entry.handler(CommandArgs(call, rt));
        if (answer.ok()) {
            // Invalid UTF-8 in a value makes the writer fail: answer its message instead.
            (void)answer.value().dump();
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
