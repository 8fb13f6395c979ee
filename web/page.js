// The page around the game: its line, what it shows while the game loads,
// the touch screen's keys, the new-game control, and the kept build for
// play without a network. It runs before the game's script, which reads
// the Module set up here.
(function () {
  "use strict";
  var canvas = document.getElementById("canvas");
  var place = document.getElementById("place");
  var line = document.getElementById("how");
  var done = document.getElementById("done");
  var touch = window.matchMedia("(pointer: coarse)").matches;
  var HOW = touch
      ? "Tap the game to launch the ball, then hold a finger on its left or right half to steer."
      : "Press any key to launch the ball, and steer the paddle with \u2190 and \u2192.";

  // The arrows and space are the game's: they must not scroll the page,
  // not even before the game has started listening.
  window.addEventListener("keydown", function (e) {
    if (e.key === " " || e.key.indexOf("Arrow") === 0) e.preventDefault();
  });
  canvas.addEventListener("contextmenu", function (e) {
    e.preventDefault();
  });

  // The game takes keys once its opening picture is up. Any key launches
  // the ball: from the first key after that, a game is in play. A key or a
  // tap before it reaches no game and counts for nothing.
  var ready = false;
  var inPlay = false;
  window.addEventListener("keydown", function () {
    if (ready) inPlay = true;
  }, true);

  // The line: under the new-game control where the window has room below
  // the game, else beside it, else away. A failure is the one line that
  // must be read: with no room for it, it is shown over the game.
  var NARROWEST = 160;  // pixels: a narrower column of words reads badly
  var failed = false;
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
    if (!failed) {
      line.className = "away";
      return;
    }
    tall("over", game.width);
    put(game.left, game.top + Math.max(0, (game.height - line.offsetHeight) / 2));
  }
  function say(text) {
    line.textContent = text;
    placeLine();
  }
  window.addEventListener("resize", placeLine);

  // What the line says while the game plays: how to play, and, when
  // offline play could not be kept, why, in a few words.
  var notKept = "";
  var newVersion = false;
  function sayHow() {
    if (failed || !ready) return;
    if (newVersion) return say("A new version is ready and starts with the next game.");
    say(notKept ? HOW + " Offline play is not kept: " + notKept : HOW);
  }

  // The game says what failed by its exit status and prints nothing; the
  // page says it in its line, in place of any other. The first failure is
  // the cause: what fails after it follows from it.
  function stopped(why) {
    if (failed) return;
    failed = true;
    place.classList.remove("loading");
    say("Kelvora stopped: " + why);
  }
  // A browser runs the game only from a web server: from a file it refuses
  // to fetch the game and its pictures.
  if (location.protocol === "file:") {
    stopped("browsers do not run it from a file. Serve its folder from a web server " +
            "(python3 -m http.server in it, say) and open the page there.");
  }
  // A script, the game or its pictures that do not arrive. A script that
  // fails to load says so only to listeners that capture. The loader of the
  // packed pictures tells of a download that failed by throwing: that is
  // said here, and is no error of the page's.
  window.addEventListener("error", function (e) {
    stopped("the page could not be loaded.");
    if (String(e.message).indexOf("index.data") >= 0) e.preventDefault();
  }, true);

  // While it loads: how much has arrived of the two downloads that take
  // time, the game's wasm and its packed pictures, each half of the bar
  // (by its bytes where its size is known, else once it is there); and,
  // when nothing has arrived for a while, that it is still loading.
  var STALLED_MS = 8000;
  var arrived = {wasm: [0, 0, false], data: [0, 0, false]};  // bytes, of bytes, whole
  var lastArrival = Date.now();
  function share(part) {
    if (part[2]) return 1;
    return part[1] > 0 ? Math.min(part[0] / part[1], 1) : 0;
  }
  function showLoading() {
    if (failed || ready) return;
    var whole = (share(arrived.wasm) + share(arrived.data)) / 2;
    done.style.width = Math.round(whole * 100) + "%";
    var still = Date.now() - lastArrival >= STALLED_MS;
    var text = (still ? "Still loading the game... " : "Loading the game... ") +
        Math.floor(whole * 100) + "%";
    if (line.textContent !== text) say(text);
  }
  function arrival(name, bytes, total, whole) {
    var part = arrived[name];
    if (bytes > part[0] || whole) lastArrival = Date.now();
    part[0] = bytes;
    if (total) part[1] = total;
    if (whole) part[2] = true;
    showLoading();
  }
  var watchLoading = setInterval(showLoading, 1000);
  function gameReady() {
    if (ready || failed) return;
    ready = true;
    clearInterval(watchLoading);
    place.classList.remove("loading");
    sayHow();
  }

  // The wasm with what has arrived of it told as it comes. Its size is
  // known from the answer unless the host compressed it on the way.
  function fetchWasm() {
    return fetch("index.wasm", {credentials: "same-origin"}).then(function (response) {
      if (!response.ok) throw new Error(response.status);
      var size = response.headers.get("Content-Encoding") ? 0
          : Number(response.headers.get("Content-Length")) || 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (bytes) {
          arrival("wasm", bytes.byteLength, size, true);
          handOver(bytes);
          return bytes;
        });
      }
      var reader = response.body.getReader(), chunks = [], got = 0;
      return (function more() {
        return reader.read().then(function (step) {
          if (!step.done) {
            chunks.push(step.value);
            got += step.value.length;
            arrival("wasm", got, size, false);
            return more();
          }
          var bytes = new Uint8Array(got), at = 0;
          chunks.forEach(function (chunk) {
            bytes.set(chunk, at);
            at += chunk.length;
          });
          arrival("wasm", got, size, true);
          handOver(bytes);
          return bytes.buffer;
        });
      })();
    });
  }

  // On a first visit the worker keeps the files the page has fetched; an
  // engine with no HTTP cache for it to take them from (WebKit's) would
  // download them again. The wasm, the largest, the page hands over: the
  // worker takes it from here, checked as any file it keeps, and then
  // throws this away. It is asked for the build once this is done.
  var handedOver = Promise.resolve();
  function handOver(bytes) {
    if (!window.caches || !("serviceWorker" in navigator) || navigator.serviceWorker.controller) {
      return;
    }
    handedOver = caches.open("arrived").then(function (cache) {
      return cache.put("index.wasm", new Response(bytes));
    }).catch(function () {});
  }

  // On a touch screen a finger held on the left or right half of the game
  // holds that arrow key, and lifting it lets go; while the ball waits, a
  // tap launches it. The game reads them as the keys they stand for.
  (function () {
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
        if (!ready) {
          fingers[t.identifier] = null;
          continue;
        }
        if (!inPlay) {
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
  })();
  showLoading();

  // Kept by a service worker after the first visit, the game installs and
  // plays with no network. A game in play is never taken away: a new build
  // that the worker has kept waits for the next game, which the new-game
  // control starts, or the next visit. The worker is asked only once the
  // game has started, when the page has all its files: the first visit
  // then fetches each of them once. What keeps offline play from being
  // kept is told by the worker, or by the browser when the worker itself
  // cannot be had.
  var WHY = {storage: "there is not enough storage for it.",
             changed: "the host changes the game's files.",
             missing: "the host does not serve all of the game's files."};
  var worker = {registration: null, asked: false, started: false};
  function cannotKeep(why) {
    if (notKept) return;
    notKept = why;
    sayHow();
  }
  function takeUp() {
    var waiting = worker.registration && worker.registration.waiting;
    if (!waiting || !navigator.serviceWorker.controller) return false;
    worker.asked = true;
    waiting.addEventListener("statechange", function () {
      if (waiting.state === "redundant") location.reload();
    });
    waiting.postMessage("take over");
    return true;
  }
  function readyToTakeUp() {
    newVersion = true;
    sayHow();
  }
  function watch(installing) {
    // On a first visit nothing was kept before: what is installed is the
    // version in play, not a new one. Asked as the install begins, since by
    // the time the page hears that it is installed the worker may already
    // have taken the page (Firefox on a busy machine).
    var kept = navigator.serviceWorker.controller;
    installing.addEventListener("statechange", function () {
      if (installing.state === "installed" && kept && kept !== installing) readyToTakeUp();
    });
  }
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    // A page whose worker changes before its game has started may have had
    // some files from one build and some from another: it starts again.
    navigator.serviceWorker.addEventListener("controllerchange", function () {
      if (worker.asked || !worker.started) location.reload();
    });
    navigator.serviceWorker.addEventListener("message", function (e) {
      if (e.data && WHY[e.data.notKept]) cannotKeep(WHY[e.data.notKept]);
    });
    navigator.serviceWorker.startMessages();
  }
  function keepForOffline() {
    worker.started = true;
    if (failed) return;
    if (!("serviceWorker" in navigator)) {
      cannotKeep("this browser does not keep it at this address.");
      return;
    }
    handedOver.then(function () {
      return navigator.serviceWorker.register("service-worker.js", {updateViaCache: "none"});
    }).then(function (registration) {
      worker.registration = registration;
      // A build kept on an earlier visit is this visit's, unless a game
      // is already in play.
      if (!inPlay && takeUp()) return;
      if (registration.waiting && navigator.serviceWorker.controller) readyToTakeUp();
      if (registration.installing) watch(registration.installing);
      registration.addEventListener("updatefound", function () {
        watch(registration.installing);
      });
    }, function () {
      // Served as anything but JavaScript, or not at all.
      cannotKeep("the host serves its worker wrongly.");
    });
  }
  document.getElementById("new-game").addEventListener("click", function () {
    if (!takeUp()) location.reload();
  });
  // The control never holds the focus, so that every key stays the game's.
  document.getElementById("new-game").addEventListener("mousedown", function (e) {
    e.preventDefault();
  });

  window.Module = {
    canvas: canvas,
    print: function () {},
    printErr: function (text) {
      // A packed picture that does not decode stops the start here,
      // before the game can try it.
      if (String(text).indexOf("Preloading file") === 0) stopped("a picture could not be loaded.");
    },
    // The packed pictures' loader tells what has arrived of them this way.
    setStatus: function (text) {
      var parts = /\((\d+)\/(\d+)\)/.exec(text);
      if (parts) arrival("data", Number(parts[1]), Number(parts[2]), false);
    },
    // The game's wasm, fetched here so that one that does not arrive is
    // told as any other missing file is, and one that arrives but does not
    // compile as a browser that cannot run it.
    instantiateWasm: function (imports, receive) {
      fetchWasm().then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports).catch(function () {
          stopped("the browser could not run it.");
        });
      }, function () {
        stopped("the page could not be loaded.");
      }).then(function (result) {
        if (result) receive(result.instance, result.module);
      });
      return {};
    },
    onRuntimeInitialized: function () {
      arrival("data", 0, 0, true);
      if (location.protocol !== "file:") keepForOffline();
    },
    // Called once main waits for its first key, the opening picture shown.
    postRun: [gameReady],
    onExit: function (status) {
      var why = {1: "the game's window could not be opened.",
                 2: "a picture could not be loaded.",
                 3: "a frame could not be shown."}[status];
      if (why) stopped(why);
    },
    onAbort: function () {
      stopped("the browser could not run it.");
    },
  };
})();
