#pragma once
// An application without a window, for the test driver and for tests: events go to an
// output stream, dialogs answer from a script, an exit request is only recorded.
#include <deque>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>

#include "lib/commands/command.hpp"

namespace zr {

class ScriptedDialogs : public FileDialogs {
public:
    // Each answer is a path, or nullopt for a cancelled dialog; an empty script cancels.
    void push(std::optional<std::filesystem::path> answer);
    std::optional<std::filesystem::path> open_file(const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> save_file(const std::string& initial_name,
                                                   const std::vector<FileFilter>& filters) override;
    // What the dialogs were asked, for assertions.
    struct Request {
        bool save = false;
        std::string initial_name;
        std::vector<FileFilter> filters;
    };
    std::vector<Request> requests() const;

private:
    std::optional<std::filesystem::path> next(Request r);
    mutable std::mutex mu_;
    std::deque<std::optional<std::filesystem::path>> answers_;
    std::vector<Request> requests_;
};

class HeadlessApp : public AppHandle {
public:
    explicit HeadlessApp(std::ostream* events = nullptr) : events_(events) {}
    bool has_window(const std::string&) override { return false; }
    Status show_window(const std::string&) override { return fail("main window not found"); }
    Status focus_window(const std::string&) override { return fail("main window not found"); }
    void emit(const std::string& event, const OrderedJson& payload) override;
    FileDialogs& dialogs() override { return dialogs_; }
    void request_exit(int code) override;

    ScriptedDialogs& scripted_dialogs() { return dialogs_; }
    std::vector<std::pair<std::string, OrderedJson>> emitted() const;
    std::optional<int> exit_code() const;

private:
    std::ostream* events_;
    mutable std::mutex mu_;
    ScriptedDialogs dialogs_;
    std::vector<std::pair<std::string, OrderedJson>> emitted_;
    std::optional<int> exit_code_;
};

// Calls one command and waits for its answer; prints "event <name> <json>" lines for
// events, then "resolve <json>" or "reject <json string>". Dialog answers come from the
// environment variable ZIRERIR_DIALOG (paths separated by newlines; an empty line cancels).
// Returns 0 on resolve, 1 on reject, 2 when the arguments are not JSON and 3 for an unknown
// command (both after printing their rejection). Runs over default_runtime().
int run_headless_command(const std::string& name, const std::string& json_args, std::ostream& out);

}  // namespace zr
