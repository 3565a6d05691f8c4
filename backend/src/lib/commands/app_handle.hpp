#pragma once
// What a command may ask of the running application: its window, its events, its dialogs
// and its exit. The shell implements it over GTK; tests pass a scripted fake.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/core/result.hpp"

namespace zr {

struct FileFilter {
    std::string name;                     // "Image (PNG, JPG)"
    std::vector<std::string> extensions;  // without dot: {"png", "jpg", "jpeg"}
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Both block the calling worker thread until the user answers; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> open_file(const std::vector<FileFilter>& filters) = 0;
    // The first filter's first extension is appended when the user types a name without one.
    virtual std::optional<std::filesystem::path> save_file(const std::string& initial_name,
                                                           const std::vector<FileFilter>& filters) = 0;
};

// The page's answer when the window is about to close: it is asking the user, the window
// may close now, or it stays open.
enum class CloseAnswer { Asking, Close, Stay };

class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Window requests; callable from any thread (posted to the event loop and awaited).
    virtual bool has_window(const std::string& label) = 0;
    virtual Status show_window(const std::string& label) = 0;
    virtual Status focus_window(const std::string& label) = 0;
    // Pushes an event to every listener of the page; callable from any thread.
    virtual void emit(const std::string& event, const nlohmann::ordered_json& payload) = 0;
    virtual FileDialogs& dialogs() = 0;
    // Orderly exit through the event loop, so exit hooks (window state) run.
    virtual void request_exit(int code) = 0;
    // An answer of a page that was not asked changes nothing; without a window there is
    // nothing to close.
    virtual void answer_close(CloseAnswer) {}
};

}  // namespace zr
