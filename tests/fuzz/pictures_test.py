"""The Windows build's picture loader and the look that the game takes at
every picture before it is loaded, built natively under AddressSanitizer
and UBSan: the game's pictures and every well-formed picture within the
limits load, the broken ones are refused without a fault, no file makes
them take much more time or memory than an empty one, the look counts what
a PNG's data inflates to as zlib does, and a minute of fuzzing from the
corpus finds nothing."""
import io
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from PIL import Image

from kit.build import build
from kit.checks import FAILS, PLAYS, broken_pictures
from kit.costly import PNG_SIGNATURE, costly_pictures, png_chunk, png_header, rescanned_jpeg
from kit.facts import ASSETS, FIXTURES, PICTURES

# The fuzzing build, build-fuzz/ of this tree unless KELVORA_BUILD names
# another: its fuzz target, its probe, and a folder for the corpus it finds.
FUZZ_BUILD = build("build-fuzz")
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
SOURCE = os.path.dirname(os.path.dirname(HERE))


def limit(name):
    """A limit of the look, as platform/picture_check/picture_check.h names it."""
    with open(os.path.join(SOURCE, "src", "platform", "picture_check", "picture_check.h")) as f:
        return int(re.search(rf"constexpr int {name} = (\d+);", f.read()).group(1))


SIDE_MAX = limit("kPictureSideMax")
SCAN_MAX = limit("kPictureScanMax")
# No allocation is larger than a picture within the limits can need: the
# loader's buffer for the largest file, kPictureFileMax (162 MiB).
SANITIZERS = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1:max_allocation_size_mb=163:"
                    "allocator_may_return_null=0",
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
    little (its wall-clock time it would), through kit/measured_run.py so
    that the peak is the program's and not this suite's."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.TemporaryDirectory(prefix="kelvora-usage-") as folder:
        usage = os.path.join(folder, "usage.txt")
        proc = subprocess.Popen([sys.executable, "-m", "kit.measured_run", usage, *argv],
                                stdout=out, stderr=err, start_new_session=True,
                                env=dict(os.environ, **SANITIZERS, **(env or {})))
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            raise AssertionError(f"{argv} did not end in {timeout} s")
        with open(usage) as f:
            cpu, peak = map(float, f.read().split())
        out.seek(0)
        err.seek(0)
        return (proc.returncode, out.read().decode(errors="replace"),
                err.read().decode(errors="replace"), cpu, peak)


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

    def probe(self, *paths, env=None, look=False):
        """One line for each picture: its size and depth, or None; looked
        at first, as the game does, with look."""
        status, out, err, _, _ = run_measured([probe(), *(["--look"] if look else []), *paths],
                                              env=env)
        self.assertEqual(status, 0, err)
        found = {}
        for line in out.splitlines():
            name, _, what = line.partition(": ")
            found[name] = (None if what.startswith(("null: ", "refused: "))
                           else tuple(map(int, what.split())))
        return found

    def probe_both(self, *paths):
        """For each picture, what the loader alone and the game (the look,
        then the loader) make of it."""
        alone = self.probe(*paths)
        looked = self.probe(*paths, look=True)
        return {path: (alone[path], looked[path]) for path in paths}

    def test_pictures_up_to_the_limits_load_and_larger_ones_are_refused(self):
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
        # What takes libjpeg the most memory within the limit: every
        # coefficient of three full-size channels kept for a progressive
        # picture, 96 MiB at 4096 by 4096, which its memory bound must allow.
        side = grey.resize((SIDE_MAX, SIDE_MAX)).convert("RGB")
        cases["largest-progressive.jpg"] = ((SIDE_MAX, SIDE_MAX, 24), encoded(
            side, "JPEG", progressive=True, subsampling=0))
        # A JPEG of as many scans as the limit allows, and of one more.
        for scans, want in ((SCAN_MAX, (256, 256, 24)), (SCAN_MAX + 1, None)):
            cases[f"{scans}-scans.jpg"] = (want, rescanned_jpeg(scans, side=256))
        paths = {self.write(name, data): want for name, (want, data) in cases.items()}
        found = self.probe_both(*paths)
        for path, want in paths.items():
            with self.subTest(os.path.basename(path)):
                self.assertEqual(found[path], (want, want))

    def test_the_games_pictures_and_the_corpus_load(self):
        paths = [os.path.join(ASSETS, n) for n in PICTURES] + \
            [os.path.join(CORPUS, n) for n in sorted(os.listdir(CORPUS))]
        found = self.probe_both(*paths)
        for path in paths:
            with self.subTest(os.path.basename(path)):
                alone, looked = found[path]
                self.assertIsNotNone(alone)
                self.assertEqual(looked, alone)
                with Image.open(path) as image:
                    self.assertEqual(alone[:2], image.size)

    def test_a_jpeg_whose_data_ends_early_is_refused(self):
        with open(os.path.join(ASSETS, "universe.jpg"), "rb") as f:
            jpg = f.read()
        cut = jpg[: len(jpg) // 2]
        paths = [self.write("cut.jpg", cut), self.write("cut-then-closed.jpg", cut + b"\xff\xd9")]
        found = self.probe(*paths)
        for path in paths:
            self.assertIsNone(found[path], os.path.basename(path))

    def test_a_file_that_does_not_fit_in_memory_is_refused_not_cut(self):
        # A whole picture, then bytes after its end, as some programs leave:
        # the buffer for the file cannot be had, and the loader's first
        # allocation is that buffer.
        with open(os.path.join(ASSETS, "universe.jpg"), "rb") as f:
            jpg = f.read()
        path = self.write("padded.jpg", jpg + bytes(70000))
        self.assertIsNotNone(self.probe(path)[path])
        self.assertIsNone(self.probe(path, env={"KELVORA_MALLOC_FAILS_FROM": "1"})[path])

    def test_the_broken_pictures_are_refused_or_loaded_without_a_fault(self):
        paths = []
        for what, (replace, outcome) in broken_pictures().items():
            for name, data in replace.items():
                if isinstance(data, bytes):
                    paths.append((self.write(what.replace(" ", "-") + "-" + name, data), outcome))
        found = self.probe_both(*(path for path, _ in paths))
        for path, outcome in paths:
            for way, result in zip(("alone", "looked at first"), found[path]):
                with self.subTest(os.path.basename(path), loader=way):
                    if outcome == FAILS:
                        self.assertIsNone(result)
                    elif outcome == PLAYS:
                        self.assertIsNotNone(result)


class ExhaustionTest(unittest.TestCase):
    """A file that claims a vast picture or a vast chunk, or that would
    cost a decoder minutes or gigabytes, ends as an empty one does: refused,
    in about the same time and memory, by the look and the loader as the
    game takes them, and by the loader alone, which holds to the same
    limits for whatever the look lets through."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kelvora-costly-")
        cls.pictures = {}
        for i, (what, (_, make)) in enumerate(costly_pictures().items()):
            cls.pictures[what] = os.path.join(cls.folder, str(i))
            make(cls.pictures[what])
        cls.empty = os.path.join(cls.folder, "empty.png")
        open(cls.empty, "wb").close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_costly_pictures_end_as_fast_and_small_as_an_empty_one(self):
        floor = self.measure(self.empty, look=True)
        for what, path in self.pictures.items():
            with self.subTest(what):
                self.assert_near(what, self.measure(path, look=True), floor)

    def test_the_loader_alone_ends_them_as_fast_and_small(self):
        """The floor of a JPEG of too many scans is the same picture with as
        many as the limit allows, which the loader decodes whole: it stops
        at the first scan beyond it."""
        floor = self.measure(self.empty)
        scans_floor = self.measure(self.write_rescanned(SCAN_MAX))
        for what, path in self.pictures.items():
            with self.subTest(what):
                self.assert_near(what, self.measure(path),
                                 scans_floor if "scans" in what else floor)

    def write_rescanned(self, scans):
        path = os.path.join(self.folder, f"{scans}-scans.jpg")
        with open(path, "wb") as f:
            f.write(rescanned_jpeg(scans))
        return path

    def assert_near(self, what, measured, floor):
        cpu, peak = measured
        print(f"\n{what}: {cpu:.2f} s, {peak:.0f} MB (floor: {floor[0]:.2f} s, "
              f"{floor[1]:.0f} MB)", end="")
        self.assertLess(cpu - floor[0], 1.0)
        self.assertLess(peak - floor[1], 100)

    def measure(self, path, look=False):
        """CPU seconds and peak megabytes of the probe given one file; no
        allocation may be larger than a picture within the limits can need
        (SANITIZERS)."""
        status, _, err, cpu, peak = run_measured(
            [probe(), *(["--look"] if look else []), path])
        self.assertEqual(status, 0, err[-3000:])
        return cpu, peak


class LookTest(unittest.TestCase):
    """What a PNG's image data inflates to, as the look counts it without
    inflating it, against zlib's inflation, over streams of every kind of
    block that zlib writes (stored, fixed and dynamic codes, flushes, small
    windows), split into IDAT chunks: the look passes a picture whose data
    inflates to no more than twice its rows, within the deflate bound."""

    def test_the_look_counts_a_pngs_data_as_zlib_inflates_it(self):
        folder = tempfile.mkdtemp(prefix="kelvora-streams-")
        self.addCleanup(shutil.rmtree, folder, True)
        rng = random.Random(30)
        expected = {}
        for i in range(300):
            w, h = rng.randint(1, 60), rng.randint(1, 60)
            rows = h * (1 + 3 * w)
            length = rows + rng.choice([0, 1, rows - 1, rows, rows + 1, rng.randint(0, 3 * rows)])
            data = self.content(rng, length)
            stream = self.deflated(rng, data)
            self.assertEqual(zlib.decompress(stream), data)
            cuts = sorted(rng.sample(range(1, len(stream)), min(len(stream) - 1,
                                                                rng.randint(0, 4))))
            parts = [stream[a:b] for a, b in zip([0] + cuts, cuts + [len(stream)])]
            path = os.path.join(folder, f"{i}.png")
            with open(path, "wb") as f:
                f.write(PNG_SIGNATURE + png_header(w, h) +
                        b"".join(png_chunk(b"IDAT", p) for p in parts) +
                        png_chunk(b"IEND", b""))
            bound = rows + (rows + 7 >> 3) + (rows + 63 >> 6) + 11
            expected[path] = len(stream) <= bound and length <= 2 * rows
        status, out, err, _, _ = run_measured([probe(), "--look", *expected])
        self.assertEqual(status, 0, err)
        passed = {}
        for line in out.splitlines():
            name, _, what = line.partition(": ")
            passed[name] = not what.startswith("refused: ")
        self.assertEqual(passed, expected)
        # Both verdicts are met often.
        self.assertGreater(sum(expected.values()), 50)
        self.assertGreater(len(expected) - sum(expected.values()), 50)

    @staticmethod
    def content(rng, length):
        kind = rng.choice(["zeros", "noise", "runs", "text"])
        if kind == "zeros":
            return bytes(length)
        if kind == "noise":
            return rng.randbytes(length)
        if kind == "runs":
            return bytes(rng.choice([0, 1, 255]) if rng.random() < 0.7 else rng.randrange(256)
                         for _ in range(length))
        return (b"the quick brown fox jumps " * (length // 26 + 1))[:length]

    @staticmethod
    def deflated(rng, data):
        deflate = zlib.compressobj(rng.choice([0, 1, 6, 9]), zlib.DEFLATED, rng.choice([9, 12, 15]),
                                   rng.choice([1, 8, 9]),
                                   rng.choice([zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED,
                                               zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE, zlib.Z_FIXED]))
        step = rng.choice([len(data) + 1, 7, 100, 1000])
        out = b""
        for at in range(0, len(data), step):
            out += deflate.compress(data[at:at + step])
            if rng.random() < 0.2:
                out += deflate.flush(rng.choice([zlib.Z_SYNC_FLUSH, zlib.Z_FULL_FLUSH]))
        return out + deflate.flush()


class FuzzTest(unittest.TestCase):
    SECONDS = 60

    def test_a_minute_of_fuzzing_from_the_corpus_finds_nothing(self):
        work = os.path.join(FUZZ_BUILD.folder, "work")
        os.makedirs(work, exist_ok=True)
        found = tempfile.mkdtemp(prefix="corpus-", dir=work)
        self.addCleanup(shutil.rmtree, found, True)
        seeds = tempfile.mkdtemp(prefix="seeds-", dir=work)
        self.addCleanup(shutil.rmtree, seeds, True)
        for what, (replace, _) in broken_pictures().items():
            for name, data in replace.items():
                if isinstance(data, bytes):
                    with open(os.path.join(seeds, what.replace(" ", "-") + "-" + name),
                              "wb") as f:
                        f.write(data)
        for name in PICTURES:
            shutil.copy(os.path.join(ASSETS, name), seeds)
        artifacts = os.path.join(found, "finding-")
        started = time.time()
        status, _, err, _, _ = run_measured(
            [fuzz(), f"-max_total_time={self.SECONDS}", "-malloc_limit_mb=128",
             "-rss_limit_mb=1024", f"-artifact_prefix={artifacts}", "-print_final_stats=1",
             found, seeds, CORPUS, FIXTURES], timeout=self.SECONDS * 10)
        runs = [line for line in err.splitlines() if line.startswith("stat::number_of_executed_units")]
        print(f"\n{runs[-1] if runs else 'no stats'} in {time.time() - started:.0f} s", end="")
        self.assertEqual(status, 0, err[-5000:])


if __name__ == "__main__":
    unittest.main()
