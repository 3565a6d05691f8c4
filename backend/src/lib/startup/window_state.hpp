#pragma once
// The window-state file ".window-state.json": size, position, maximized and full-screen
// state per window label. Visibility is never kept, so every start opens hidden.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "lib/core/result.hpp"

namespace zr {

struct WindowState {
    int width = 0;
    int height = 0;
    std::optional<int> x;  // both or neither
    std::optional<int> y;
    bool maximized = false;
    bool fullscreen = false;
};

inline constexpr const char* kWindowStateFile = ".window-state.json";

// "{XDG config folder}/{identifier}" (platform::xdg_folder): the program's own folder.
std::filesystem::path window_state_folder(const std::string& identifier);
// The state file in that folder; refused, with the folder and the reason, when another user
// owns the folder or others may write to it. Error: "window state folder {path}: {reason}".
Result<std::filesystem::path> window_state_file(const std::string& identifier);

// Entries that do not read as a state are left out; a missing or broken file gives none.
std::map<std::string, WindowState> read_window_states(const std::filesystem::path& file);
// Replaces the file atomically, creating its folder.
Status write_window_states(const std::filesystem::path& file, const std::map<std::string, WindowState>& states);

}  // namespace zr
