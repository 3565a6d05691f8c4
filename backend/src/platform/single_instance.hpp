#pragma once
// One running instance per user: a lock file held for the life of the process, and a local
// socket over which a second start hands its working folder and arguments to the first.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/core/result.hpp"

namespace zr {

// The record a second start sends: its working folder and its argument list.
inline constexpr unsigned kHandOverKind = 1542;
inline constexpr std::size_t kHandOverMaxBytes = 64 * 1024;

struct HandOverRecord {
    std::string cwd;
    std::vector<std::string> args;
};

// The UTF-8 text "{cwd}|{args joined by |}" followed by one NUL byte.
std::string encode_hand_over(const std::string& cwd, const std::vector<std::string>& args);
// Reads up to the first NUL, replaces invalid UTF-8 by U+FFFD and splits at every "|".
HandOverRecord decode_hand_over(std::string_view data);

// $XDG_RUNTIME_DIR when it is a real folder of ours that nobody else can enter; else
// "{identifier}-{uid}" in the temporary folder, created 0700 and accepted only as such.
Result<std::filesystem::path> instance_folder(const std::string& identifier);

enum class GuardOutcome {
    Owner,       // this process holds the lock: go on starting
    Unguarded,   // no lock could be taken at all: go on starting without one
    HandedOver,  // the running instance took the record: end with 0
    TimedOut,    // it neither took it nor ended before the deadline: end with 4
};

struct GuardTiming {
    std::chrono::milliseconds deadline{5000};
    std::chrono::milliseconds poll{25};
    // The clock the deadline is read on and the pause between polls; tests pass their own.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
};

// Takes "{identifier}-startup-guard.lock" in folder, or polls until the running instance
// takes the hand-over (socket "{identifier}-sic.sock") or ends, or the deadline passes.
// The record goes only to a listener of this user id.
// The lock, once taken, is kept until the process ends.
GuardOutcome startup_guard(const std::filesystem::path& folder, const std::string& identifier,
                           const std::string& record, GuardTiming timing = {});

// The running instance's end of the socket. Each record from a peer of our own user id is
// handed to on_record on the listener's thread.
class HandOverListener {
public:
    using Callback = std::function<void(HandOverRecord)>;
    static Result<std::unique_ptr<HandOverListener>> start(const std::filesystem::path& folder,
                                                           const std::string& identifier, Callback on_record);
    ~HandOverListener();
    HandOverListener(const HandOverListener&) = delete;
    HandOverListener& operator=(const HandOverListener&) = delete;

    struct Impl;

private:
    explicit HandOverListener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zr
