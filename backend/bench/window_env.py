"""What the benches of the real window share: the test build under a virtual display, with
everything it would fetch on its own failing at once, and the window tests' driver importable."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def prepare(program):
    """Runs the calling bench again under xvfb-run when there is no display, then sets up the
    environment of the program's test build at `program`."""
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -noreset", sys.executable, *sys.argv])
    os.environ["ZIRERIR_PROGRAM"] = program
    os.environ.setdefault("GSETTINGS_BACKEND", "memory")
    os.environ.setdefault("NO_AT_BRIDGE", "1")
    for k in ("https_proxy", "http_proxy", "all_proxy", "HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY"):
        os.environ[k] = "http://127.0.0.1:9"
    os.environ["no_proxy"] = os.environ["NO_PROXY"] = "127.0.0.1,localhost,::1"
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "shell"))
