/*
 * Runs a single command with no window and writes its events and its outcome to a stream. The
 * runner fills the dialog script, parses the arguments, dispatches the call and blocks until the
 * respond callback delivers the answer. The handler may run on a pool thread meanwhile, so the
 * dialogs and the application each guard what they record with a mutex of their own, and it is
 * read back as copies.
 */
#include "lib/commands/headless_app.hpp"

#include <condition_variable>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <thread>

#include "lib/commands/runtime.hpp"
#include "lib/startup/task_pool.hpp"

namespace zr {

void ScriptedDialogs::push(std::optional<std::filesystem::path> answer) {
    std::lock_guard lock(mu_);
    answers_.push_back(std::move(answer));
}

std::optional<std::filesystem::path> ScriptedDialogs::next(Request r) {
    std::lock_guard lock(mu_);
    // Recorded before the script is consulted, so a dialog that finds it empty still shows up in
    // requests().
    requests_.push_back(std::move(r));
    if (answers_.empty()) return std::nullopt;
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
}

std::optional<std::filesystem::path> ScriptedDialogs::open_file(const std::vector<FileFilter>& filters) {
    return next(Request{false, "", filters});
}

std::optional<std::filesystem::path> ScriptedDialogs::save_file(const std::string& initial_name,
                                                                const std::vector<FileFilter>& filters) {
    return next(Request{true, initial_name, filters});
}

std::vector<ScriptedDialogs::Request> ScriptedDialogs::requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

void HeadlessApp::emit(const std::string& event, const OrderedJson& payload) {
    std::lock_guard lock(mu_);
    emitted_.emplace_back(event, payload);
    // Written under the lock so that the lines of concurrent events do not mix.
    if (events_ != nullptr) *events_ << "event " << event << ' ' << payload.dump() << '\n' << std::flush;
}

void HeadlessApp::request_exit(int code) {
    std::lock_guard lock(mu_);
    exit_code_ = code;
}

std::vector<std::pair<std::string, OrderedJson>> HeadlessApp::emitted() const {
    std::lock_guard lock(mu_);
    return emitted_;
}

std::optional<int> HeadlessApp::exit_code() const {
    std::lock_guard lock(mu_);
    return exit_code_;
}

namespace {
TaskPool& process_task_pool() {
    // Never destroyed: tasks still running when the process ends simply end with it.
    static TaskPool* pool = new TaskPool();
    return *pool;
}
}  // namespace

int run_headless_command(const std::string& name, const std::string& json_args, std::ostream& out) {
    HeadlessApp app(&out);
    if (const char* script = std::getenv("ZIRERIR_DIALOG")) {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            // The lines "/a", "" and "/b" answer path, cancel, path; an empty variable yields no
            // line at all.
            app.scripted_dialogs().push(line.empty() ? std::nullopt : std::optional<std::filesystem::path>(line));
        }
    }
    Json args = Json::parse(json_args, nullptr, false);
    if (args.is_discarded()) {
        out << "reject " << OrderedJson("argument is not JSON").dump() << '\n';
        return 2;
    }
    Runtime rt = default_runtime([](std::function<void()> f) { process_task_pool().spawn(std::move(f)); });
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Answer> answer;
    CommandCall call;
    call.name = name;
    call.args = std::move(args);
    call.app = &app;
    call.respond = [&](Answer a) {
        std::lock_guard lock(mu);
        answer.emplace(std::move(a));
        // Notified with the lock still held: otherwise the waiter could see the answer, return and
        // destroy cv during this call.
        cv.notify_all();
    };
    if (!dispatch_command(std::move(call), rt)) {
        out << "reject " << OrderedJson("Command " + name + " not found").dump() << '\n';
        return 3;
    }
    std::unique_lock lock(mu);
    // A Loop command has answered before dispatch_command returned, so its notification is already
    // past; the predicate is what ends the wait.
    cv.wait(lock, [&] { return answer.has_value(); });
    if (answer->ok()) {
        out << "resolve " << answer->value().dump(-1, ' ', false, OrderedJson::error_handler_t::replace) << '\n';
        return 0;
    }
    // An error message may carry invalid UTF-8, on which a plain dump() would throw.
    out << "reject " << OrderedJson(answer->error()).dump(-1, ' ', false, OrderedJson::error_handler_t::replace) << '\n';
    return 1;
}

}  // namespace zr
