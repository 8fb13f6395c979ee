"""The test kit that every suite and benchmark shares, one module a job:
facts (what the game fixes), build (the build under test), display (a
private X server), starts (the ways the game is started), game (one run of
it), drawlog and pixels (the readers of what it shows), checks (what every
start kind's game passes), cases, costly, icons, and the other platforms'
starts and engines (wine, qemu, pages, chromium, firefox, webkit). A test
imports each name from its module:

    from kit.game import running
    from kit.pixels import paddle_x
    from kit.starts import Installed
    with running(Installed(launcher)) as game:
        game.key("space")
        paddle_x(game.screenshot())

The build under test is the one of this tree, build/, or the one that
KELVORA_BUILD names (kit.build.build() tells what it holds).
"""
