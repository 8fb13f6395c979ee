// The service worker's life as the page sees it. Kept by the worker after
// the first visit, the game installs and plays with no network. A game in
// play is never taken away: a new build that the worker has kept waits for
// the next game, which the new-game control starts, or the next visit. The
// worker is asked only once the game has started, when the page has all
// its files and has handed them over (hand_over.js): the first visit then
// fetches each of them once, whatever the browser's HTTP cache. What keeps
// offline play from being kept is told by the worker, or by the browser
// when the worker itself cannot be had.
(function (page) {
  "use strict";
  var state = page.state;
  var WHY = {storage: "there is not enough storage for it.",
             changed: "the host changes the game's files.",
             missing: "the host does not serve all of the game's files."};
  var worker = {registration: null, asked: false, started: false};
  function cannotKeep(why) {
    if (state.notKept) return;
    state.notKept = why;
    page.sayHow();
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
    state.newVersion = true;
    page.sayHow();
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
    if (state.failed) return;
    if (!("serviceWorker" in navigator)) {
      cannotKeep("this browser does not keep it at this address.");
      return;
    }
    page.handOverPage();
    state.handedOver.then(function () {
      return navigator.serviceWorker.register("service-worker.js", {updateViaCache: "none"});
    }).then(function (registration) {
      worker.registration = registration;
      // A build kept on an earlier visit is this visit's, unless a game
      // is already in play.
      if (!state.inPlay && takeUp()) return;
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
  // The next game starts on a kept new build, else as the page anew.
  page.newGame.addEventListener("click", function () {
    if (!takeUp()) location.reload();
  });
  // A click does not give the control the focus: Space and Enter after it
  // stay the game's.
  page.newGame.addEventListener("mousedown", function (e) {
    e.preventDefault();
  });

  page.keepForOffline = keepForOffline;
})(window.kelvoraPage);
