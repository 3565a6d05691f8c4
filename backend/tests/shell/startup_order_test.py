#!/usr/bin/env python3
"""The release program is linked in start-up order: what startup-symbols.txt names comes first,
its page files at the head of the read-only data and its functions at the head of the code,
so that the start-up's pages lie together.
  startup_order_test.py PROGRAM LIST
"""
import re
import subprocess
import sys
import unittest

PROGRAM, LIST = sys.argv[1], sys.argv[2]
# The bytes of an embedded page file (embed_files_gen's arrays in zr's unnamed namespace).
PAGE_FILE = re.compile(r"_ZN2zr12_GLOBAL__N_1L\d+page_\w+E")


def symbols():
    """name -> (address, type letter) of the program's defined symbols with a size."""
    out = subprocess.run(["nm", "-S", "--defined-only", PROGRAM], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and int(parts[1], 16) > 0:
            found[parts[3]] = (int(parts[0], 16), parts[2].lower())
    return found


class StartupOrder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(LIST, encoding="utf-8") as f:
            cls.listed = [line.strip() for line in f if line.strip()]
        cls.symbols = symbols()

    def ahead_of_the_rest(self, kind, listed):
        """Every listed symbol of this kind lies below every unlisted one."""
        places = {name: addr for name, (addr, k) in self.symbols.items() if k == kind}
        listed = set(listed)
        mine = {places[n] for n in listed if n in places}
        # A name at a listed one's address is the same code (a constructor's two names).
        others = [addr for name, addr in places.items() if name not in listed and addr not in mine]
        self.assertTrue(mine, f"none of the listed {kind} symbols is in the program")
        self.assertLess(max(mine), min(others), f"a listed {kind} symbol lies after an unlisted one")

    def test_page_files_come_first_in_the_data(self):
        pages = [n for n in self.listed if PAGE_FILE.fullmatch(n)]
        self.assertIn("_ZN2zr12_GLOBAL__N_1L15page_index_htmlE", pages)
        missing = [n for n in pages if n not in self.symbols]
        self.assertEqual(missing, [], "the list names page files the program does not hold: run startup_symbols.py")
        # The other page files, also read-only data, lie after them.
        place = {n: a for n, (a, k) in self.symbols.items() if PAGE_FILE.fullmatch(n)}
        self.assertLess(max(place[n] for n in pages), min(a for n, a in place.items() if n not in pages))

    def test_start_up_code_comes_first(self):
        self.ahead_of_the_rest("t", [n for n in self.listed if not PAGE_FILE.fullmatch(n)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
