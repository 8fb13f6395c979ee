"""The ways a test starts the game, behind one interface, as the browser
engines are behind kit.pages': the built binary, the installed launcher, a
command such as the README's (here), kelvora.exe under Wine (kit.wine), the
ARM game under qemu (kit.qemu). A new platform gives one start kind, and
every shared check (kit.checks) runs against it.

What every start kind provides is StartKind; what only some can do is
declared there too, with StartBase giving what a kind that cannot do it
has (a check that needs it says what it needs: PictureChecks wants
with_pictures, EndingChecks without_window)."""
import os
import shutil
import tempfile
import typing

from .build import build
from .facts import ASSETS, PICTURES


class Watcher(typing.Protocol):
    """What a start shows the player beside the game's window (Wine's
    message box), watched while the game runs: its text once it has been
    read and closed."""

    def join(self, timeout: float) -> None:
        """Waits until the watch is over: the box read, or the game ended."""

    @property
    def message(self) -> typing.Optional[str]:
        """What the box said, or None if there was none."""


class StartKind(typing.Protocol):
    """One way to start the game, as kit.Game starts it on a display:
    argv in cwd, with env over the display's environment."""

    argv: list
    cwd: str
    env: dict
    # A folder that this start made for itself (with_pictures' copy), which
    # the test that asked for it removes; None for none.
    scratch: typing.Optional[str]

    def under_shim(self) -> "StartKind":
        """The same start with the test shim in the game (tests/shim/), so
        that the KELVORA_SHIM_* settings in its environment take effect:
        the draw log, a fixed clock, a frame that fails."""

    def host_path(self, path: str) -> str:
        """A file of the test's, by the name the game opens it under (the
        draw log's): the same path, or Windows' name for it under Wine."""

    def is_game_window(self, server, window: str) -> bool:
        """Whether a window named like the game's, of the game's processes,
        is the game's and not something it shows beside it."""

    def game_area(self, shot):
        """The game's 480 by 640 pixels in a screenshot of its window: the
        whole shot, or within the frame where the start draws one."""

    def watch(self, game) -> typing.Optional[Watcher]:
        """Starts watching what the start shows beside the game, if it can
        show anything; kit.Game keeps it as game.watcher."""

    # Only some start kinds can do these; StartBase's refuse.
    def with_pictures(self, skip=None, replace=None) -> "StartKind":
        """The same start from a scratch copy of its pictures, one left out
        (skip) or some replaced (replace: name to bytes, or to a callable
        that makes the file at its path); its scratch folder is the test's
        to remove."""

    def without_window(self) -> dict:
        """The environment in which the game's window cannot open."""


class StartBase:
    """What a start kind has unless it says otherwise."""

    scratch = None

    def host_path(self, path):
        return path

    def is_game_window(self, server, window):
        return True

    def game_area(self, shot):
        return shot

    def watch(self, game):
        return None

    def with_pictures(self, skip=None, replace=None):
        raise NotImplementedError(f"{type(self).__name__} cannot change the game's pictures")

    def without_window(self):
        raise NotImplementedError(f"{type(self).__name__} cannot keep the window from opening")

    def shimmed(self, **changes):
        """A copy of this start with the test shim preloaded on Linux."""
        start = self.copy(**changes)
        start.env = dict(start.env, LD_PRELOAD=build().shim)
        return start

    def copy(self, **changes):
        start = object.__new__(type(self))
        start.__dict__.update(self.__dict__, **changes)
        start.env = dict(start.env)
        return start


def fill_pictures(folder, source, skip=None, replace=None):
    """The pictures of source put into folder, one of them left out, or some
    replaced: by the bytes given, or made at their path by a callable (a
    FIFO, a link)."""
    for name in PICTURES:
        target = os.path.join(folder, name)
        if os.path.lexists(target):
            os.remove(target)
        data = (replace or {}).get(name)
        if name == skip:
            continue
        if data is None:
            shutil.copy(os.path.join(source, name), target)
        elif callable(data):
            data(target)
        else:
            with open(target, "wb") as f:
                f.write(data)


NO_WINDOW_ENV = {"SDL_VIDEODRIVER": "no-such-driver"}


class Built(StartBase):
    """The built game, started from a folder of pictures (the game's own by
    default), under a wrapper such as valgrind if one is given."""

    def __init__(self, binary=None, cwd=ASSETS, wrap=()):
        self.binary = binary or build().game
        self.argv = [*wrap, self.binary]
        self.wrap = tuple(wrap)
        self.cwd = cwd
        self.env = {}

    def under_shim(self):
        return self.shimmed()

    def with_pictures(self, skip=None, replace=None):
        folder = tempfile.mkdtemp(prefix="kelvora-pictures-")
        fill_pictures(folder, self.cwd, skip, replace)
        return self.copy(cwd=folder, scratch=folder)

    def without_window(self):
        return dict(NO_WINDOW_ENV)


class Installed(StartBase):
    """An installed launcher, started from any folder, as a player starts it.
    prefix is the installed tree, where it is known: its pictures are in
    data, relative to it."""

    def __init__(self, launcher, cwd="/", args=(), prefix=None, data="share/kelvora"):
        self.launcher = launcher
        self.args = tuple(args)
        self.argv = [launcher, *self.args]
        self.cwd = cwd
        self.env = {}
        self.prefix = prefix
        self.data = data

    def under_shim(self):
        # The launcher hands its environment on to the game.
        return self.shimmed()

    def with_pictures(self, skip=None, replace=None):
        """From a copy of the installed tree, which the launcher finds
        beside itself."""
        folder = tempfile.mkdtemp(prefix="kelvora-installed-")
        tree = os.path.join(folder, "tree")
        shutil.copytree(self.prefix, tree, symlinks=True)
        fill_pictures(os.path.join(tree, self.data), os.path.join(self.prefix, self.data), skip,
                      replace)
        launcher = os.path.join(tree, os.path.relpath(self.launcher, self.prefix))
        return self.copy(launcher=launcher, argv=[launcher, *self.args], prefix=tree,
                         scratch=folder)

    def without_window(self):
        return dict(NO_WINDOW_ENV)


class Command(StartBase):
    """Any command that ends up running the game, such as the README's."""

    def __init__(self, argv, cwd="/", env=None):
        self.argv = list(argv)
        self.cwd = cwd
        self.env = dict(env or {})

    def under_shim(self):
        # Whatever the command runs before the game carries the shim too,
        # and does not call what it stands in for.
        return self.shimmed()

    def without_window(self):
        return dict(NO_WINDOW_ENV)
