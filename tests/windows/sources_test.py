"""The Windows build's dependencies come from this machine's own archive:
scripts/windows.sh, through scripts/apt.sh, turns every "deb" entry of the
apt configuration, in the one-line and the deb822 form, into a "deb-src"
entry of a list of its own, and tries the source packages' versions newest
first, as dpkg orders them. Here it reads a made-up configuration, whose
addresses go nowhere."""
import os
import subprocess
import tempfile
import unittest

from kit.facts import SOURCE

SCRIPT = os.path.join(SOURCE, "scripts", "apt.sh")


def source_lists(one_list, parts):
    """The lists that apt.sh writes for a configuration of one
    sources.list (text or None) and the files of its parts folder."""
    with tempfile.TemporaryDirectory() as folder:
        etc = os.path.join(folder, "parts")
        out = os.path.join(folder, "out")
        os.makedirs(etc)
        os.makedirs(out)
        listed = os.path.join(folder, "sources.list")
        if one_list is not None:
            with open(listed, "w") as f:
                f.write(one_list)
        for name, text in parts.items():
            with open(os.path.join(etc, name), "w") as f:
                f.write(text)
        conf = os.path.join(folder, "apt.conf")
        with open(conf, "w") as f:
            f.write(f'Dir::Etc::sourcelist "{listed}";\nDir::Etc::sourceparts "{etc}";\n')
        run = subprocess.run(
            ["bash", "-c", 'source "$0" && apt_source_lists "$1"', SCRIPT, out],
            env=dict(os.environ, APT_CONFIG=conf), capture_output=True, text=True, timeout=60)
        written = {}
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name)) as f:
                written[name] = f.read()
        return run.returncode, run.stderr, written


class SourceListsTest(unittest.TestCase):
    def test_every_binary_entry_becomes_a_source_entry_with_its_options(self):
        code, err, written = source_lists(
            "deb [signed-by=/k.gpg] http://a.invalid/debian stable main contrib # a comment\n"
            "# deb http://commented.invalid/debian stable main\n"
            "deb-src http://src.invalid/debian stable main\n",
            {"b.list": "deb http://b.invalid/debian stable-updates main\n",
             "c.sources": "Types: deb deb-src\nURIs: http://c.invalid/debian\n"
                          "Suites: stable stable-updates\nComponents: main\n"
                          "Signed-By: /usr/share/keyrings/c.gpg\n\n"
                          "Types: deb\nEnabled: no\nURIs: http://off.invalid/debian\n"
                          "Suites: stable\nComponents: main\n\n"
                          "Types: deb-src\nURIs: http://d.invalid/debian\n"
                          "Suites: stable\nComponents: main\n"})
        self.assertEqual(code, 0, err)
        self.assertEqual(written["machine-src.list"],
                         "deb-src [signed-by=/k.gpg] http://a.invalid/debian stable main contrib\n"
                         "deb-src http://b.invalid/debian stable-updates main\n")
        self.assertEqual(written["machine-src.sources"],
                         "Types: deb-src\nURIs: http://c.invalid/debian\n"
                         "Suites: stable stable-updates\nComponents: main\n"
                         "Signed-By: /usr/share/keyrings/c.gpg\n")

    def test_a_configuration_without_an_archive_fails_and_says_so(self):
        for what, one_list, parts in (
                ("nothing", None, {}),
                ("only sources and comments", "# deb http://a.invalid/debian stable main\n"
                                              "deb-src http://a.invalid/debian stable main\n",
                 {"off.sources": "Types: deb\nEnabled: no\nURIs: http://off.invalid/debian\n"
                                 "Suites: stable\nComponents: main\n"})):
            with self.subTest(what):
                code, err, _ = source_lists(one_list, parts)
                self.assertNotEqual(code, 0)
                self.assertIn("names no Debian archive", err)


class NewestFirstTest(unittest.TestCase):
    def test_versions_go_newest_first_as_dpkg_orders_them_each_once(self):
        # What a plain sort gets wrong: a tilde sorts before all, an epoch
        # after all, numbers as numbers, and the same version listed twice.
        listed = ["1.2.15+dfsg2-8", "1.2.15+dfsg2-10", "1.2.15+dfsg2-8~bpo12+1", "1:1.0-1",
                  "1.2.15+dfsg2-8", "1.2.15+dfsg2-8+deb12u1", "1.2.9-1"]
        # apt-cache showsrc stood in for, listing them as the archive would.
        run = subprocess.run(
            ["bash", "-c", r'source "$0" && listed=("$@") && apt_src=() && '
                           r'apt-cache() { printf "Package: x\nVersion: %s\n\n" "${listed[@]}"; } && '
                           r'apt_source_versions x', SCRIPT, *listed],
            capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.split(), ["1:1.0-1", "1.2.15+dfsg2-10",
                                              "1.2.15+dfsg2-8+deb12u1", "1.2.15+dfsg2-8",
                                              "1.2.15+dfsg2-8~bpo12+1", "1.2.9-1"])


if __name__ == "__main__":
    unittest.main()
