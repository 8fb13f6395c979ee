"""The test kit that every suite and benchmark shares: the facts the game
fixes, a private display, the game started on it however it is started,
and the readers of what it shows.

    import kit
    with kit.running(kit.Installed(launcher)) as game:
        game.key("space")
        kit.paddle_x(game.screenshot())

The build under test is the one of this tree, build/, or the one that
KELVORA_BUILD names (kit.build() tells what it holds).
"""
from .build import MissingBuild, build
from .cases import WindowTest
from .checks import (BALL_START, EITHER, FAILS, JPEG_TOLERANCE, LEFT_EDGE, PADDLE_START, PLAYS,
                     RIGHT_EDGE, EndingChecks, FocusChecks, PictureChecks, PlayChecks,
                     WindowIconChecks,
                     broken_pictures, paddle_at_rest)
# Picture files that cost a decoder much, made at test time where they are large.
from .costly import VAST_PICTURES, costly_pictures, rescanned_jpeg
from .display import OtherWindow, WindowGone, XServer
from .drawlog import (BACKGROUND, BALL, BRICK, OTHER, PADDLE, ball_in, blit_kind, paddle_in,
                      read_captions, read_draw_log, replay_lines)
from .facts import (APP_ID, ASSETS, CAPTION, CAPTION_PATTERN, CYAN, FIXTURES, HEIGHT, NO_FRAME,
                    NO_PICTURE, NO_WINDOW, OK, PICTURES, RATE_CAP, RATE_GOAL,
                    RATE_GOAL_ELSEWHERE, RATE_SHARE_OF_FLOOR, SOURCE, STATUSES, WIDTH, WM_CLASS,
                    Status, caption_rate, package_version, sdl12_compat_folder)
from .game import PATIENCE, Game, asset_copy, held_left_game, running, until
from .starts import Built, Command, Installed, StartBase, StartKind, Watcher, fill_pictures
from .wine import Wine, WindowsBuild, WinePrefix, WineTest
from .qemu import ArmBuild, ArmTest, Qemu, Unpacked
from .procs import offline
from .pixels import (ball_centre, brick_places, bricks_standing, cyan_pixels, differing, near,
                     paddle_x, picture)
# Keys timed on the clock of the test shim's timed draw log, and the launcher's words.
from .display import TimedKeys
from .drawlog import new_log, read_timed_captions, read_timed_log, wait_in_timed_log
from .facts import KILLED_AFTER_GRACE, NO_WAYLAND_WINDOW, STOP_GRACE_S
