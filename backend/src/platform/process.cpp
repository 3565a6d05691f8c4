/*
 * Starts programs in a session of their own and probes whether a process id is in use. A detached
 * thread per child does the waiting, so the caller returns as soon as the spawn has succeeded or
 * failed.
 */
#include "platform/process.hpp"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.hpp"

extern char** environ;

namespace zr::platform {

Status spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return Error{os_error_text(ENOENT)};
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // These pointers borrow from argv, which outlives the spawn call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    // Ignored signals and the signal mask survive exec, so SIGPIPE is put back to its default and
    // the mask emptied for the child.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Its own session: the browser outlives us and is not hit by signals meant for us.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return Error{os_error_text(rc)};
    // Nobody waits for the program; this thread only reaps it so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

bool process_is_running(long pid) {
    // Zero and negative ids would address process groups in kill, and an id too wide for pid_t
    // would be cut to another process's number.
    if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
    // Signal 0 delivers nothing and only checks; EPERM means the process exists but belongs to
    // someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace zr::platform
