#!/usr/bin/env python3
"""Writes backend/cmake/startup-symbols.txt: the program's functions that run from exec until its
page has started and gone quiet, and the page files it serves meanwhile, one symbol a line. The
link puts them first (shell.cmake), so that the designer at rest keeps a few pages of its code
and data: the kernel maps a program's file in blocks around each page used, so code spread over
the whole file keeps most of it resident.

  backend/cmake/startup_symbols.py [BUILD_DIR]     (a release build; default build/release)

Runs the test build under callgrind in a fresh home, as the benches of the real window run it
(its update check refused at once by a proxy that is not there, under xvfb-run when there is no
display). A name the program no longer has costs nothing at the link; run this again after
large changes to the start-up.
"""
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
from window_env import prepare  # noqa: E402

OUT = os.path.join(HERE, "startup-symbols.txt")
QUIET_S = 10  # the page has gone quiet when its bridge log has grown no line for this long
LIMIT_S = 600


def page_file_symbols(build):
    """Each embedded page file's path and the symbol of its bytes, from the table that
    embed_files_gen wrote (its arrays have internal linkage in zr's unnamed namespace)."""
    table = os.path.join(build, "generated", "embedded_page_files.cpp")
    with open(table, encoding="utf-8") as f:
        rows = re.findall(r'^    \{"([^"]+)", (\w+), sizeof', f.read(), re.M)
    return {path: f"_ZN2zr12_GLOBAL__N_1L{len(name)}{name}E" for path, name in rows}


def executed_functions(profile, program):
    """Mangled names of the functions of `program` that callgrind saw run."""
    names, objects, found = {}, {}, set()
    current_object = None
    ref = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    with open(profile, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = ref.match(line.rstrip("\n"))
            if not m:
                continue
            kind, key, name = m.groups()
            table = objects if kind.endswith("ob") else names
            if name is not None:
                table[key] = name
            if kind == "ob":
                current_object = objects.get(key)
            elif kind == "fn" and current_object == program:
                fn = names.get(key, "")
                # Not callgrind's own names, as "(below main)", nor bare addresses.
                if re.fullmatch(r"[A-Za-z_][\w.$]*", fn):
                    found.add(fn)
    return found


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../build/release"))
    program = os.path.join(build, "lumatrope-zirerir-test")
    if not os.access(program, os.X_OK):
        sys.exit(f"startup_symbols.py: {program} is missing; build first (make build)")
    prepare(program)
    from window_test import Home

    home = Home()
    try:
        profile = os.path.join(home.root, "callgrind.out")
        proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={profile}",
                                 program], env=home.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start = time.monotonic()
        size, grown = -1, time.monotonic()
        while True:
            now = time.monotonic()
            seen = os.path.getsize(home.bridge_log) if os.path.exists(home.bridge_log) else 0
            if seen != size:
                size, grown = seen, now
            if size > 0 and now - grown >= QUIET_S:
                break
            if proc.poll() is not None or now - start > LIMIT_S:
                proc.kill()
                sys.exit("startup_symbols.py: the program ended or never went quiet under callgrind")
            time.sleep(0.2)
        proc.send_signal(signal.SIGINT)
        proc.wait(timeout=120)
        lines = home.log()
        if not any(line.get("cmd") == "show_main_window" for line in lines):
            sys.exit("startup_symbols.py: the page never asked to be shown")
        files = page_file_symbols(build)
        served = [files.get(re.sub(r"^[a-z]+://[^/]+", "", line["uri"]).split("?")[0])
                  for line in lines if line.get("verdict") == "served"]
        served = [s for s in served if s]
        functions = sorted(executed_functions(profile, os.path.realpath(program)))
    finally:
        home.cleanup()
    if len(functions) < 50:
        sys.exit(f"startup_symbols.py: only {len(functions)} functions were seen; is valgrind working?")
    # Page files in the order served, then the code.
    symbols = list(dict.fromkeys(served)) + functions
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(symbols) + "\n")
    print(f"{OUT}: {len(served)} page files, {len(functions)} functions")


if __name__ == "__main__":
    main()
