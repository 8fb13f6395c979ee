"""The Windows build's picture loader, built natively under AddressSanitizer
and UBSan: the game's pictures and every well-formed picture within the
limit load, the broken ones are refused without a fault, no file makes it
take much more time or memory than an empty one, and a minute of fuzzing
from the corpus finds nothing."""
import io
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

import kit

# The fuzzing build, build-fuzz/ of this tree unless KELVORA_BUILD names
# another: its fuzz target, its probe, and a folder for the corpus it finds.
FUZZ_BUILD = kit.build("build-fuzz")
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
SIDE_MAX = 4096
SANITIZERS = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",
    "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
}


def fuzz():
    return FUZZ_BUILD.picture_fuzz


def probe():
    return FUZZ_BUILD.picture_probe


def encoded(image, kind, **options):
    out = io.BytesIO()
    image.save(out, kind, **options)
    return out.getvalue()


def run_measured(argv, env=None, timeout=600):
    """A program run to its end: status, output, errors, and its own CPU
    seconds and peak resident megabytes, which a busy machine changes
    little (its wall-clock time it would)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, stdout=out, stderr=err,
                                env=dict(os.environ, **SANITIZERS, **(env or {})))
        deadline = time.time() + timeout
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.time() > deadline:
                proc.kill()
                proc.wait()
                raise AssertionError(f"{argv} did not end in {timeout} s")
            time.sleep(0.02)
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (proc.returncode, out.read().decode(errors="replace"),
                err.read().decode(errors="replace"), usage.ru_utime + usage.ru_stime,
                usage.ru_maxrss / 1024)


class LoaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kelvora-pictures-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def probe(self, *paths, env=None):
        """One line for each picture: its size and depth, or None."""
        status, out, err, _, _ = run_measured([probe(), *paths], env=env)
        self.assertEqual(status, 0, err)
        found = {}
        for line in out.splitlines():
            name, _, what = line.partition(": ")
            found[name] = None if what.startswith("null: ") else tuple(map(int, what.split()))
        return found

    def test_pictures_up_to_the_limit_load_and_larger_ones_are_refused(self):
        grey = Image.new("L", (1, 1), 90)
        cases = {}
        for w, h in ((SIDE_MAX, 1), (1, SIDE_MAX), (SIDE_MAX + 1, 1), (1, SIDE_MAX + 1)):
            image = grey.resize((w, h))
            fits = max(w, h) <= SIDE_MAX
            cases[f"{w}x{h}.png"] = ((w, h, 24) if fits else None,
                                     encoded(image.convert("RGB"), "PNG"))
            cases[f"{w}x{h}-rgba.png"] = ((w, h, 32) if fits else None,
                                          encoded(image.convert("RGBA"), "PNG"))
            cases[f"{w}x{h}.jpg"] = ((w, h, 24) if fits else None,
                                     encoded(image.convert("RGB"), "JPEG", progressive=True))
        paths = {self.write(name, data): want for name, (want, data) in cases.items()}
        found = self.probe(*paths)
        for path, want in paths.items():
            with self.subTest(os.path.basename(path)):
                self.assertEqual(found[path], want)

    def test_the_games_pictures_and_the_corpus_load(self):
        paths = [os.path.join(kit.ASSETS, n) for n in kit.PICTURES] + \
            [os.path.join(CORPUS, n) for n in sorted(os.listdir(CORPUS))]
        found = self.probe(*paths)
        for path in paths:
            with self.subTest(os.path.basename(path)):
                self.assertIsNotNone(found[path])
                with Image.open(path) as image:
                    self.assertEqual(found[path][:2], image.size)

    def test_a_jpeg_whose_data_ends_early_is_refused(self):
        with open(os.path.join(kit.ASSETS, "universe.jpg"), "rb") as f:
            jpg = f.read()
        cut = jpg[: len(jpg) // 2]
        paths = [self.write("cut.jpg", cut), self.write("cut-then-closed.jpg", cut + b"\xff\xd9")]
        found = self.probe(*paths)
        for path in paths:
            self.assertIsNone(found[path], os.path.basename(path))

    def test_a_file_that_does_not_fit_in_memory_is_refused_not_cut(self):
        # A whole picture in the first 64 KiB, then bytes after its end, as
        # some programs leave: the file's second growth fails.
        with open(os.path.join(kit.ASSETS, "universe.jpg"), "rb") as f:
            jpg = f.read()
        self.assertLess(len(jpg), 65536)
        path = self.write("padded.jpg", jpg + bytes(70000))
        self.assertIsNotNone(self.probe(path)[path])
        self.assertIsNone(self.probe(path, env={"KELVORA_REALLOC_FAILS_FROM": "2"})[path])

    def test_the_broken_pictures_are_refused_or_loaded_without_a_fault(self):
        paths = []
        for what, (replace, outcome) in kit.broken_pictures().items():
            for name, data in replace.items():
                if isinstance(data, bytes):
                    paths.append((self.write(what.replace(" ", "-") + "-" + name, data), outcome))
        found = self.probe(*(path for path, _ in paths))
        for path, outcome in paths:
            with self.subTest(os.path.basename(path)):
                if outcome == kit.FAILS:
                    self.assertIsNone(found[path])
                elif outcome == kit.PLAYS:
                    self.assertIsNotNone(found[path])


class ExhaustionTest(unittest.TestCase):
    """A file that claims a vast picture, or a vast chunk, ends as an empty
    one does: refused, in about the same time and memory."""

    def test_vast_pictures_end_as_fast_and_small_as_an_empty_one(self):
        folder = tempfile.mkdtemp(prefix="kelvora-vast-")
        self.addCleanup(shutil.rmtree, folder, True)
        empty = os.path.join(folder, "empty.png")
        open(empty, "wb").close()
        floor = self.measure(empty)
        for name in kit.VAST_PICTURES:
            with self.subTest(name):
                cpu, peak = self.measure(os.path.join(kit.FIXTURES, name))
                print(f"\n{name}: {cpu:.2f} s, {peak:.0f} MB (empty: {floor[0]:.2f} s, "
                      f"{floor[1]:.0f} MB)", end="")
                self.assertLess(cpu - floor[0], 1.0)
                self.assertLess(peak - floor[1], 100)

    def measure(self, path):
        """CPU seconds and peak megabytes of the fuzz target given one file,
        which it runs once; no allocation may be larger than a picture
        within the limit can need."""
        status, _, err, cpu, peak = run_measured(
            [fuzz(), "-malloc_limit_mb=128", "-rss_limit_mb=1024", path])
        self.assertEqual(status, 0, err[-3000:])
        return cpu, peak


class FuzzTest(unittest.TestCase):
    SECONDS = 60

    def test_a_minute_of_fuzzing_from_the_corpus_finds_nothing(self):
        work = os.path.join(FUZZ_BUILD.folder, "work")
        os.makedirs(work, exist_ok=True)
        found = tempfile.mkdtemp(prefix="corpus-", dir=work)
        self.addCleanup(shutil.rmtree, found, True)
        seeds = tempfile.mkdtemp(prefix="seeds-", dir=work)
        self.addCleanup(shutil.rmtree, seeds, True)
        for what, (replace, _) in kit.broken_pictures().items():
            for name, data in replace.items():
                if isinstance(data, bytes):
                    with open(os.path.join(seeds, what.replace(" ", "-") + "-" + name),
                              "wb") as f:
                        f.write(data)
        for name in kit.PICTURES:
            shutil.copy(os.path.join(kit.ASSETS, name), seeds)
        artifacts = os.path.join(found, "finding-")
        started = time.time()
        status, _, err, _, _ = run_measured(
            [fuzz(), f"-max_total_time={self.SECONDS}", "-malloc_limit_mb=128",
             "-rss_limit_mb=1024", f"-artifact_prefix={artifacts}", "-print_final_stats=1",
             found, seeds, CORPUS, kit.FIXTURES], timeout=self.SECONDS * 10)
        runs = [line for line in err.splitlines() if line.startswith("stat::number_of_executed_units")]
        print(f"\n{runs[-1] if runs else 'no stats'} in {time.time() - started:.0f} s", end="")
        self.assertEqual(status, 0, err[-5000:])


if __name__ == "__main__":
    unittest.main()
