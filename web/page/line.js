// The line under the game: where it stands, and what it says while the game
// plays and when it stops.
(function (page) {
  "use strict";
  var canvas = page.canvas, line = page.line, state = page.state;
  var HOW = page.touch
      ? "Tap the game to launch the ball, then hold a finger on its left or right half to steer."
      : "Press any key to launch the ball, and steer the paddle with \u2190 and \u2192.";

  // Under the new-game control where the window has room below the game,
  // else beside it, else away. A failure is the one line that must be
  // read: with no room for it, it is shown over the game.
  var NARROWEST = 160;  // pixels: a narrower column of words reads badly
  function placeLine() {
    line.style.left = line.style.top = "0";
    var game = canvas.getBoundingClientRect();
    var under = document.getElementById("under").getBoundingClientRect();
    var width = document.documentElement.clientWidth;
    var height = document.documentElement.clientHeight;
    // Measured at the top left, where it makes the page no larger.
    function tall(mode, room) {
      line.className = mode;
      line.style.width = room + "px";
      return line.offsetHeight;
    }
    function put(left, top) {
      line.style.left = left + "px";
      line.style.top = top + "px";
    }
    var room = Math.min(width, canvas.width), side = (width - game.width) / 2;
    if (under.bottom + tall("below", room) <= height) return put((width - room) / 2, under.bottom);
    if (side >= NARROWEST && tall("beside", side) <= game.height) {
      return put(game.right, game.top + (game.height - line.offsetHeight) / 2);
    }
    if (!state.failed) {
      line.className = "away";
      return;
    }
    tall("over", game.width);
    put(game.left, game.top + Math.max(0, (game.height - line.offsetHeight) / 2));
  }
  // The line is a polite live region: what it says, a screen reader reads
  // out when the player is idle. after: an element to follow the words.
  // later: the words are placed before the next frame is drawn, not in
  // this task (the game's start, which draws its opening picture in one
  // task, would take the page's layout into it); a hidden page draws no
  // frame, and a timer places them then.
  var placing = false;
  function place() {
    if (!placing) return;
    placing = false;
    placeLine();
  }
  function say(text, after, later) {
    line.textContent = text;
    if (after) line.appendChild(after);
    if (!later) {
      placing = false;
      return placeLine();
    }
    if (placing) return;
    placing = true;
    requestAnimationFrame(place);
    setTimeout(place, 100);
  }
  window.addEventListener("resize", placeLine);

  // What the line says while the game plays: how to play, and, when
  // offline play could not be kept, why, in a few words.
  function sayHow(later) {
    if (state.failed || !state.ready) return;
    if (state.newVersion) {
      return say("A new version is ready and starts with the next game.", null, later);
    }
    say(state.notKept ? HOW + " Offline play is not kept: " + state.notKept : HOW, null, later);
  }

  // The game says what failed by its exit status and prints nothing; the
  // page says it in its line, in place of any other. The first failure is
  // the cause: what fails after it follows from it.
  function stopped(why) {
    if (state.failed) return;
    state.failed = true;
    page.place.classList.remove("loading");
    say("Kelvora stopped: " + why);
  }

  // A script (the page's own after this one), the game or its pictures
  // that do not arrive. A script that fails to load says so only to
  // listeners that capture. The loader of the packed pictures tells of a
  // download that failed by throwing: that is said here, and is no error
  // of the page's.
  window.addEventListener("error", function (e) {
    stopped("the page could not be loaded.");
    if (String(e.message).indexOf("index.data") >= 0) e.preventDefault();
  }, true);

  page.say = say;
  page.sayHow = sayHow;
  page.stopped = stopped;
})(window.kelvoraPage);
