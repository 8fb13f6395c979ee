"""The test kit that every suite and benchmark shares: the facts the game
fixes, a private display, the game started on it however it is started,
and the readers of what it shows.

    import kit
    with kit.running(kit.Installed(launcher)) as game:
        game.key("space")
        kit.paddle_x(game.screenshot())
"""
from .cases import BUILD, WindowTest, require_build
from .checks import (BALL_START, EITHER, FAILS, JPEG_TOLERANCE, LEFT_EDGE, PADDLE_START, PLAYS,
                     RIGHT_EDGE, EndingChecks, PictureChecks, PlayChecks, broken_pictures,
                     paddle_at_rest)
# Picture files that cost a decoder much, made at test time where they are large.
from .costly import VAST_PICTURES, costly_pictures, rescanned_jpeg
from .display import OtherWindow, XServer
from .drawlog import (BACKGROUND, BALL, BRICK, OTHER, PADDLE, blit_kind, read_draw_log,
                      replay_lines)
from .facts import (APP_ID, ASSETS, CAPTION, CAPTION_PATTERN, CYAN, FIXTURES, HEIGHT, NO_FRAME,
                    NO_PICTURE, NO_WINDOW, OK, PICTURES, RATE_CAP, RATE_GOAL,
                    RATE_GOAL_ELSEWHERE, RATE_SHARE_OF_FLOOR, SOURCE, STATUSES, WIDTH, WM_CLASS,
                    Status, caption_rate, sdl12_compat_folder)
from .game import (GAME, PATIENCE, SHIM, Built, Command, Game, Installed, asset_copy,
                   fill_pictures, running, until)
from .wine import PROBE as WINDOWS_PROBE, Wine, WindowsBuild, WinePrefix, WineTest
from .pixels import (ball_centre, brick_places, bricks_standing, cyan_pixels, differing, near,
                     paddle_x, picture)
# Keys timed on the clock of the test shim's timed draw log, and the launcher's words.
from .display import TimedKeys
from .drawlog import new_log, read_timed_log, wait_in_timed_log
from .facts import KILLED_AFTER_GRACE, NO_WAYLAND_WINDOW, STOP_GRACE_S
