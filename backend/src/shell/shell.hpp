#pragma once
// The window "main" with its web view on GTK 3 and WebKitGTK 4.1: the app scheme serving
// the embedded page, the asset scheme over the image store, the command bridge, events,
// file dialogs, the window-state file and the exit request.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/commands/command.hpp"
#include "lib/startup/asset_scope.hpp"
#include "shell/app_context.hpp"

namespace zr {

struct ShellOptions {
    const CommandTable* commands = nullptr;  // the program's own table when unset
    std::string product_title = "Lumatrope Zirerir";
    // Off where GL would be drawn in software: there the GPU path costs seconds and crashes.
    bool gpu_compositing = true;
    // Test builds only: a script added to every frame, and a file that records each call
    // of the bridge with the verdict on its sender.
    std::optional<std::string> test_user_script;
    std::optional<std::filesystem::path> test_bridge_log;
};

class GtkShell : public AppHandle {
public:
    GtkShell(const AppContext& ctx, Runtime& runtime, ShellOptions options = {});
    ~GtkShell() override;
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    // Opens the display; fails with one line when there is none.
    Status init(int* argc, char*** argv);

    // Creates the window hidden (restoring its kept state), runs setup, loads the page and
    // serves it until an exit is requested; returns the exit code. A failing setup is
    // reported as "Failed to setup app: {}" and gives 101.
    int run(const std::function<Status(GtkShell&)>& setup);

    AssetScope& asset_scope();

    // From any thread: restore, show and focus "main" (a second start); never awaited.
    void post_second_instance();

    bool has_window(const std::string& label) override;
    Status show_window(const std::string& label) override;
    Status focus_window(const std::string& label) override;
    void emit(const std::string& event, const OrderedJson& payload) override;
    FileDialogs& dialogs() override;
    void request_exit(int code) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zr
