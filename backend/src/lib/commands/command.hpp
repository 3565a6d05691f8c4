#pragma once
// The command surface: one table of named commands, each reading its arguments from the
// page's JSON object and answering exactly once with a JSON value or an English message.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/commands/app_handle.hpp"
#include "lib/core/result.hpp"
#include "platform/process.hpp"

namespace zr {

using Json = nlohmann::json;                // arguments: keys sorted, as the readers expect
using OrderedJson = nlohmann::ordered_json;  // answers: keys in declaration order
using Bytes = std::vector<std::uint8_t>;
using Answer = Result<OrderedJson>;

// Process-wide seams handed to every command.
struct Runtime {
    std::filesystem::path settings_dir;
    std::function<std::int64_t()> now_ns;  // wall clock, nanoseconds since 1970-01-01 UTC
    // Runs a task command off the event loop; the pool may grow while tasks block.
    std::function<void(std::function<void()>)> spawn_task;
    // Starts a program from an argument vector without waiting for it (browser, installer).
    std::function<Status(const std::vector<std::string>&)> start_program = platform::spawn_detached;
};

struct CommandCall {
    std::string name;
    std::variant<Json, Bytes> args;  // the page sends JSON; raw bytes are refused per key
    AppHandle* app = nullptr;
    std::function<void(Answer)> respond;  // one-shot
    // Set instead of respond by a caller that only passes the reply text on (answer_text's,
    // byte for byte): the answer is written once, checked for UTF-8 on the way.
    std::function<void(std::string)> respond_text;
    // Set by a caller that bounded the nesting of the text it read the arguments from (the
    // shell does, before parsing): the dispatcher then does not walk the tree again.
    bool depth_checked = false;
};

// What a handler sees: the arguments, the application and the seams.
class CommandArgs {
public:
    CommandArgs(CommandCall& call, const Runtime& rt) : call_(call), rt_(rt) {}
    const std::string& command() const { return call_.name; }
    AppHandle& app() const { return *call_.app; }
    const Runtime& runtime() const { return rt_; }

    // The member under key, with the exact framing of an argument failure.
    Result<const Json*> value(std::string_view key) const;
    Result<std::string> text(std::string_view key) const;
    // Reads a record with reader(json) -> Result<T>; the reader's message becomes the cause.
    template <class T, class Reader>
    Result<T> record(std::string_view key, Reader&& reader) const {
        return framed<T>(key, [&](const Json& v) { return reader(v); });
    }
    // The same for a reader that takes the value, reader(Json&&): the call owns its arguments
    // and nothing reads them after the handler, so a handler that reads the key once may let
    // the reader move out of it.
    template <class T, class Reader>
    Result<T> take_record(std::string_view key, Reader&& reader) const {
        return framed<T>(key, [&](Json& v) { return reader(std::move(v)); });
    }
    std::string frame(std::string_view key, std::string_view cause) const;
    // The caller passes on the reply text alone: a string answer may then be written as that
    // text directly (StringAnswer).
    bool takes_reply_text() const { return static_cast<bool>(call_.respond_text); }

private:
    Result<Json*> member(std::string_view key) const;
    template <class T, class Read>
    Result<T> framed(std::string_view key, Read&& read) const {
        auto v = member(key);
        if (!v) return std::move(v).take_error();
        Result<T> r = read(**v);
        if (!r) return Error{frame(key, r.error())};
        return r;
    }

    CommandCall& call_;
    const Runtime& rt_;
};

enum class CommandThread { Loop, Task };
using CommandHandler = std::function<Answer(const CommandArgs&)>;

// The answer of a command that answers one string of megabytes. When the caller takes reply
// text, the handler may write that text itself, escaping the string as it makes it, which
// saves a second pass over it: reply is then true and text is the whole reply, from
// string_reply_open() to string_reply_close(). Otherwise text is the string.
struct StringAnswer {
    std::string text;
    bool reply = false;
};
using StringHandler = std::function<Result<StringAnswer>(const CommandArgs&)>;
std::string_view string_reply_open();   // {"ok":"
std::string_view string_reply_close();  // "}

class CommandTable {
public:
    // A name is registered once; a second registration would silently replace the first and
    // throws std::logic_error instead.
    void add(std::string name, CommandThread thread, CommandHandler handler);
    void add_string(std::string name, CommandThread thread, StringHandler handler);
    struct Entry {
        CommandThread thread;
        CommandHandler handler;
        StringHandler string_handler;  // set instead of handler
    };
    const Entry* find(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Entry, std::less<>> entries_;
};

// The words in which a JSON value names itself in reader messages ("integer `5`", "null").
std::string describe_json(const Json& v);
// "floating point `1920.0`": the shortest text that reads back as the same double.
std::string describe_float(double v);

// The answer to a call whose arguments nest deeper than the JSON bound.
std::string too_deep_arguments_message();

// Every command of the program.
const CommandTable& command_table();

// Handles one call: false when the name is not a command (the shell then answers
// "Command {} not found"); otherwise exactly one answer through call.respond_text when it is
// set, else call.respond.
bool dispatch_command(CommandCall call, const Runtime& rt, const CommandTable& table = command_table());

// The page's reply text for an answer: {"ok":value} or {"err":message}, compact, with any
// invalid UTF-8 replaced.
std::string answer_text(Answer answer);

// Each subsystem registers its own commands.
void register_shell_commands(CommandTable& t);     // settings, lists, versions, window, open_url, serial
void register_project_commands(CommandTable& t);   // project files and image pickers
void register_compiler_commands(CommandTable& t);  // compile_design
void register_player_commands(CommandTable& t);    // upload_to_player, test_connection
void register_online_commands(CommandTable& t);    // feeds, framing, probe, updates
void register_feedback_commands(CommandTable& t);  // send_feedback

}  // namespace zr
