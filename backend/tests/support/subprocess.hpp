#pragma once
// Other programs run through /bin/sh: the test driver and the system's own tools as checks.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zr::test {

// s as one word for /bin/sh, whatever it holds.
inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// What a command line prints on its standard output; empty when it cannot be started.
inline std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Whether python3 runs. The checks that read our files with Python's own modules need it, and
// make deps installs it: where it is missing they fail rather than pass unrun.
inline bool python3_runs() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

}  // namespace zr::test
