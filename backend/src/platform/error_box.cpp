/*
 * Shows an error by running a dialog program found through PATH and blocks the calling thread
 * until it exits. The message travels as a plain argument without a shell, so quotes and "$" in it
 * need no escaping. Callers get no result: a missing helper, a failed start and a dismissed box
 * look alike.
 */
#include "platform/error_box.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

extern char** environ;

namespace zr {

namespace {

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = (path != nullptr && *path != '\0') ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty entries are skipped, not read as the current folder.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

}  // namespace

void show_error_box(const std::string& message, const std::string& caption) {
    std::vector<std::string> argv;
    if (auto zenity = find_program("zenity")) {
        argv = {*zenity, "--error", "--no-markup", "--title=" + caption, "--text=" + message};
    } else if (auto xmessage = find_program("xmessage")) {
        argv = {*xmessage, "-title", caption, "-center", "-buttons", "OK:0", "-default", "OK", message};
    } else {
        return;
    }
    std::vector<char*> cargv;
    // These pointers lead into argv's strings, so argv must stay unchanged until the spawn.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0) return;
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace zr
