// The keys the game hears: the keyboard's, and on a touch screen those its
// fingers stand for.
(function (page) {
  "use strict";
  var canvas = page.canvas, state = page.state;

  // Emscripten's SDL takes every key the page hears and cancels what the
  // browser would do with it. Kept from it, and so left to the browser:
  // Tab, which moves the focus; the browser's own keys (a function key, a
  // key with Ctrl, Alt or Meta, Escape out of full screen); and Enter and
  // Space on the new-game control, which start a new game. Every other key
  // is the game's wherever the focus is; a key's release goes where its
  // press went, so that the game never sees a key go up that it did not
  // see go down while it is held.
  var down = {};  // the keys down, by code: whether each is kept from the game
  function browsers(e) {
    return e.key === "Tab" || e.key === "Escape" || /^F\d+$/.test(e.key) || e.ctrlKey ||
        e.altKey || e.metaKey;
  }
  function controls(e) {
    return e.target === page.newGame && (e.key === "Enter" || e.key === " ");
  }
  function keep(e) {
    e.stopPropagation();
  }
  window.addEventListener("keydown", function (e) {
    // A held key's repeats go where its press went.
    if (!e.repeat || !(e.code in down)) down[e.code] = browsers(e) || controls(e);
    if (down[e.code]) return keep(e);
    // The game takes keys once its opening picture is up. Any key launches
    // the ball: from the first key after that, a game is in play. A key or
    // a tap before it reaches no game and counts for nothing.
    if (state.ready) state.inPlay = true;
  }, true);
  window.addEventListener("keypress", function (e) {
    if (browsers(e) || controls(e)) keep(e);
  }, true);
  window.addEventListener("keyup", function (e) {
    var kept = down[e.code];
    delete down[e.code];
    if (kept) keep(e);
  }, true);
  // The arrows and space are the game's: they must not scroll the page,
  // not even before the game has started listening.
  window.addEventListener("keydown", function (e) {
    if (e.key === " " || e.key.indexOf("Arrow") === 0) e.preventDefault();
  });
  canvas.addEventListener("contextmenu", function (e) {
    e.preventDefault();
  });
  // A click on the game takes the focus from the new-game control, whose
  // Space would start a new game where the player means to launch the ball.
  canvas.addEventListener("pointerdown", function () {
    canvas.focus({preventScroll: true});
  });

  // On a touch screen a finger held on the left or right half of the game
  // holds that arrow key, and lifting it lets go; while the ball waits, a
  // tap launches it. The game reads them as the keys they stand for.
  var keys = {launch: [" ", "Space", 32], left: ["ArrowLeft", "ArrowLeft", 37],
              right: ["ArrowRight", "ArrowRight", 39]};
  var held = {left: 0, right: 0};  // fingers on each half
  var fingers = {};                // each finger's half, by its identifier
  function send(type, name) {
    var k = keys[name];
    document.dispatchEvent(new KeyboardEvent(type, {key: k[0], code: k[1], keyCode: k[2],
                                                    which: k[2], bubbles: true}));
  }
  function press(half) {
    if (held[half]++ === 0) send("keydown", half);
  }
  function lift(half) {
    if (held[half] > 0 && --held[half] === 0) send("keyup", half);
  }
  function half(touch) {
    var r = canvas.getBoundingClientRect();
    return touch.clientX < r.left + r.width / 2 ? "left" : "right";
  }
  canvas.addEventListener("touchstart", function (e) {
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; i++) {
      var t = e.changedTouches[i];
      // A finger put down while the game loads steers nothing, ever.
      if (!state.ready) {
        fingers[t.identifier] = null;
        continue;
      }
      if (!state.inPlay) {
        send("keydown", "launch");
        send("keyup", "launch");
        fingers[t.identifier] = null;  // the launching finger steers nothing
        continue;
      }
      fingers[t.identifier] = half(t);
      press(fingers[t.identifier]);
    }
  }, {passive: false});
  canvas.addEventListener("touchmove", function (e) {
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; i++) {
      var t = e.changedTouches[i];
      var was = fingers[t.identifier];
      if (!was) continue;
      var now = half(t);
      if (now !== was) {
        fingers[t.identifier] = now;
        press(now);
        lift(was);
      }
    }
  }, {passive: false});
  function end(e) {
    e.preventDefault();
    for (var i = 0; i < e.changedTouches.length; i++) {
      var t = e.changedTouches[i];
      if (fingers[t.identifier]) lift(fingers[t.identifier]);
      delete fingers[t.identifier];
    }
  }
  canvas.addEventListener("touchend", end, {passive: false});
  canvas.addEventListener("touchcancel", end, {passive: false});
})(window.kelvoraPage);
