"""The .deb of the release build: control fields, dependencies, files, and the program it unpacks."""
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

BUILD = os.environ["ZIRERIR_BUILD_DIR"]
CPACK = os.environ.get("ZIRERIR_CPACK", "cpack")
LICENSE = os.environ["ZIRERIR_LICENSE"]
VERSION = os.environ["ZIRERIR_VERSION"]
APP_ID = os.environ["ZIRERIR_APP_ID"]

PROGRAM = "usr/bin/lumatrope-zirerir"
DESKTOP = f"usr/share/applications/{APP_ID}.desktop"
COPYRIGHT = "usr/share/doc/lumatrope-zirerir/copyright"
CHANGELOG = "usr/share/doc/lumatrope-zirerir/changelog.gz"
MANPAGE = "usr/share/man/man1/lumatrope-zirerir.1.gz"
MAINTAINER = "Tessellink <packages@tessellink.example>"
ICONS = {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png": n for n in (32, 128, 256)}

# Libraries the program links, by their Debian package names (t64 and similar suffixes allowed).
REQUIRED_DEPENDS = [
    r"libwebkit2gtk-4\.1-0", r"libgtk-3-0", r"libcurl4", r"libssl3", r"libzip4", r"libpng16-16",
    r"libxml2", r"libbrotli1", r"libidn2-0", r"libarchive13", r"xdg-utils",
]


def run(*argv, **kw):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kw).stdout


def dpkg_architecture():
    return run("dpkg", "--print-architecture").strip()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[25]  # colour type 6 is RGBA


def depends_names(field):
    # "libc6 (>= 2.34), libgtk-3-0 (>= 3.24), a | b" -> every package name named
    return [re.split(r"[\s(:]", alt.strip())[0] for dep in field.split(",") for alt in dep.split("|") if alt.strip()]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zirerir-package-")
        out = os.path.join(cls.tmp, "out")
        # A fresh package from the existing build; cpack only installs and archives it.
        subprocess.run([CPACK, "-G", "DEB", "-B", out], cwd=BUILD, check=True, capture_output=True, text=True)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}")
        cls.deb = os.path.join(out, debs[0])
        cls.deb_name = debs[0]
        cls.info = run("dpkg-deb", "-I", cls.deb)
        cls.fields = {}
        for key in ("Package", "Version", "Architecture", "Maintainer", "Section", "Depends", "Description"):
            cls.fields[key] = run("dpkg-deb", "-f", cls.deb, key).strip()
        cls.listing = run("dpkg-deb", "-c", cls.deb).splitlines()
        cls.root = os.path.join(cls.tmp, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def extracted(self, rel):
        return os.path.join(self.root, rel)

    def test_control_fields(self):
        arch = dpkg_architecture()
        self.assertEqual(self.deb_name, f"lumatrope-zirerir_{VERSION}_{arch}.deb")
        want = {
            "Package": "lumatrope-zirerir",
            "Version": VERSION,
            "Architecture": arch,
            "Maintainer": MAINTAINER,
            "Section": "graphics",
        }
        for key, value in want.items():
            self.assertEqual(self.fields[key], value, key)
        synopsis, *extended = self.fields["Description"].splitlines()
        self.assertEqual(synopsis, "Visual designer for BrightSign digital signage layouts")
        self.assertTrue(extended, "no extended description")
        self.assertNotEqual(extended[0].strip(), synopsis)
        self.assertIn("Installed-Size:", self.info)

    def test_depends_names_the_linked_libraries(self):
        names = depends_names(self.fields["Depends"])
        for pattern in REQUIRED_DEPENDS:
            self.assertTrue(any(re.fullmatch(pattern + r"(t64|-16)?", n) for n in names),
                            f"{pattern} not in Depends: {self.fields['Depends']}")
        # Development packages are for building only.
        self.assertEqual([n for n in names if n.endswith("-dev")], [])

    def test_files_are_exactly_the_program_entry_icons_licence_changelog_and_manual_page(self):
        files, modes = set(), {}
        for line in self.listing:
            parts = line.split(None, 5)
            mode, owner, path = parts[0], parts[1], parts[5]
            self.assertEqual(owner, "root/root", path)
            if mode.startswith("-"):
                rel = path.removeprefix("./")
                files.add(rel)
                modes[rel] = mode
        self.assertEqual(files, {PROGRAM, DESKTOP, COPYRIGHT, CHANGELOG, MANPAGE, *ICONS})
        self.assertEqual(modes[PROGRAM], "-rwxr-xr-x")
        for rel in files - {PROGRAM}:
            self.assertEqual(modes[rel], "-rw-r--r--", rel)

    def test_changelog_names_this_version_and_the_maintainer(self):
        path = self.extracted(CHANGELOG)
        with open(path, "rb") as f:
            head = f.read(10)
        # gzip -9n: no time stamp (bytes 4-7), best compression (byte 8), no file name (flag 8)
        self.assertEqual((head[:2], head[3] & 0x08, head[4:8], head[8]), (b"\x1f\x8b", 0, b"\0\0\0\0", 2))
        with gzip.open(path, "rt", encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertRegex(lines[0], rf"^lumatrope-zirerir \({re.escape(VERSION)}\) \S+; urgency=\w+$")
        trailer = [line for line in lines if line.startswith(" -- ")]
        self.assertEqual(len(trailer), 1, lines)
        self.assertTrue(trailer[0].startswith(f" -- {self.fields['Maintainer']}  "), trailer[0])

    def test_manual_page_renders_without_warnings(self):
        path = self.extracted(MANPAGE)
        if not shutil.which("man"):
            self.fail("man is not installed (Debian package man-db, which lintian depends on)")
        env = {**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"}
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", path], capture_output=True, text=True, env=env)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        text = re.sub(r".\x08", "", r.stdout)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS"):
            self.assertRegex(text, rf"(?m)^{section}$")
        self.assertRegex(text, r"lumatrope-zirerir - visual designer for BrightSign")
        self.assertIn("Tessellink/Lumatrope/Zirerir", text)
        self.assertRegex(text, r"(?m)^ +101 ")

    def test_program_is_built_with_the_hardening_flags(self):
        program = self.extracted(PROGRAM)
        self.assertRegex(run("readelf", "-l", program), r"GNU_RELRO")
        self.assertRegex(run("readelf", "-d", program), r"\(FLAGS(_1)?\)\s+Flags:.*\bNOW\b")
        symbols = run("readelf", "--dyn-syms", "-W", program)
        self.assertIn("__stack_chk_fail", symbols)
        self.assertRegex(symbols, r"\b__\w+_chk\b")  # a fortified libc call

    def test_lintian_finds_no_error_or_warning(self):
        if not shutil.which("lintian"):
            self.fail("lintian is not installed (Debian package lintian)")
        r = subprocess.run(["lintian", "--no-cfg", "--display-info", "--fail-on", "error,warning", self.deb],
                           capture_output=True, text=True, timeout=240)
        # Errors and warnings fail, and so does any hardening tag, also at the level of a hint.
        found = [line for line in r.stdout.splitlines() if re.match(r"^[EW]: ", line) or "hardening" in line]
        self.assertEqual(found, [], r.stdout + r.stderr)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_icons_have_their_sizes(self):
        for rel, n in ICONS.items():
            self.assertEqual(png_size(self.extracted(rel)), (n, n, 6), rel)

    def test_desktop_entry(self):
        path = self.extracted(DESKTOP)
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
            self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        entry = {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                key, sep, value = line.rstrip("\n").partition("=")
                if sep:
                    entry[key] = value
        self.assertEqual(entry["Name"], "Lumatrope Zirerir")
        self.assertEqual(entry["Icon"], APP_ID)
        # Exec names a program of the package, found through PATH.
        self.assertEqual(entry["Exec"].split()[0], os.path.basename(PROGRAM))
        self.assertTrue(os.access(self.extracted(PROGRAM), os.X_OK))

    def test_copyright_is_the_licence(self):
        with open(self.extracted(COPYRIGHT), "rb") as got, open(LICENSE, "rb") as want:
            self.assertEqual(got.read(), want.read())

    def test_program_is_a_stripped_executable_of_this_machine(self):
        desc = run("file", "-b", self.extracted(PROGRAM))
        self.assertRegex(desc, r"^ELF 64-bit LSB pie executable")
        self.assertIn(", stripped", desc)
        self.assertNotIn("not stripped", desc)
        machine = {"amd64": "x86-64", "arm64": "ARM aarch64"}.get(dpkg_architecture())
        if machine:
            self.assertIn(machine, desc)
        # Nothing from the build tree is looked up at run time.
        dynamic = run("readelf", "-d", self.extracted(PROGRAM))
        self.assertNotRegex(dynamic, r"\((RPATH|RUNPATH)\)")

    def test_unpacked_program_starts_from_its_own_folder(self):
        # Without a display it loads its libraries, builds its context and stops at the display.
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
               "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
               "XDG_CONFIG_HOME": os.path.join(home, "config"), "GSETTINGS_BACKEND": "memory",
               "NO_AT_BRIDGE": "1"}
        r = subprocess.run([self.extracted(PROGRAM)], cwd=home, env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr.splitlines()),
                         (101, ["error while running the application: no display: DISPLAY and WAYLAND_DISPLAY are unset"]))


if __name__ == "__main__":
    unittest.main()
