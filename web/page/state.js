// What the parts of the page's script share, in one place: its elements and
// what it knows of the game. First of the parts, which the build joins in
// order into the site's page.js (cmake/platform/web.cmake): each part after
// it adds to kelvoraPage what the others call, and the last, game.js, hands
// the game its Module, before the game's script runs.
var firstVisit = "serviceWorker" in navigator && !navigator.serviceWorker.controller &&
    !!window.caches && !!document.doctype;
window.kelvoraPage = {
  canvas: document.getElementById("canvas"),
  place: document.getElementById("place"),
  line: document.getElementById("how"),
  done: document.getElementById("done"),
  newGame: document.getElementById("new-game"),
  touch: window.matchMedia("(pointer: coarse)").matches,
  state: {
    ready: false,       // the game takes keys: its opening picture is up
    inPlay: false,      // a key has reached the game since: a game is in play
    failed: false,      // the page has said why the game stopped
    notKept: "",        // why offline play is not kept, once told
    newVersion: false,  // a kept new build waits for the next game
    // On a first visit, what the page has given the worker to keep.
    handedOver: Promise.resolve(),
  },
  // On a first visit, the page as it arrived, read back before any part
  // changes it (its script is the last thing in it), with that script's
  // element: the worker is handed both (hand_over.js).
  arrived: firstVisit ? {
    page: "<!DOCTYPE " + document.doctype.name + ">" + document.documentElement.outerHTML,
    script: document.currentScript,
  } : null,
};
