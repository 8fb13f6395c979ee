"""The test kit that every suite and benchmark shares: the facts the game
fixes, a private display, the game started on it however it is started,
and the readers of what it shows.

    import kit
    with kit.running(kit.Installed(launcher)) as game:
        game.key("space")
        kit.paddle_x(game.screenshot())
"""
from .cases import BUILD, JPEG_TOLERANCE, WindowTest, require_build
from .display import OtherWindow, XServer
from .drawlog import (BACKGROUND, BALL, BRICK, OTHER, PADDLE, blit_kind, read_draw_log,
                      replay_lines)
from .facts import (APP_ID, ASSETS, CAPTION, CAPTION_PATTERN, CYAN, HEIGHT, NO_FRAME,
                    NO_PICTURE, NO_WINDOW, OK, PICTURES, SOURCE, STATUSES, WIDTH, WM_CLASS,
                    Status, caption_rate, sdl12_compat_folder)
from .game import GAME, SHIM, Built, Command, Game, Installed, asset_copy, running
from .wine import Wine, WinePrefix
from .pixels import (ball_centre, brick_places, bricks_standing, cyan_pixels, differing, near,
                     paddle_x, picture)
