// While the game loads: how much has arrived of the two downloads that take
// time, the game's wasm and its packed pictures, each half of the bar (by
// its bytes where its size is known, else once it is there); and, when
// nothing has arrived for a while, that it is still loading.
(function (page) {
  "use strict";
  var state = page.state;
  var STALLED_MS = 8000;
  var arrived = {wasm: [0, 0, false], data: [0, 0, false]};  // bytes, of bytes, whole
  var lastArrival = Date.now();
  function share(part) {
    if (part[2]) return 1;
    return part[1] > 0 ? Math.min(part[0] / part[1], 1) : 0;
  }
  // The line's words are placed where they fit when they change; the
  // figure after them changes in a box as wide as its widest, "100%", so
  // that it moves nothing, and is no news for a screen reader to read out
  // at every step (the bar, which shows the same, is hidden from it too).
  var words = "";
  var figure = document.createElement("span");
  figure.className = "figure";
  figure.setAttribute("aria-hidden", "true");
  function showLoading() {
    if (state.failed || state.ready) return;
    var whole = (share(arrived.wasm) + share(arrived.data)) / 2;
    page.done.style.width = Math.round(whole * 100) + "%";
    var still = Date.now() - lastArrival >= STALLED_MS;
    var now = still ? "Still loading the game... " : "Loading the game... ";
    if (now !== words || figure.parentNode !== page.line) {
      words = now;
      page.say(words, figure);
    }
    var figured = Math.floor(whole * 100) + "%";
    if (figure.textContent !== figured) figure.textContent = figured;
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
  // Called once main waits for its first key, the opening picture shown,
  // at the end of the task that drew it: the line is placed after it.
  function gameReady() {
    if (state.ready || state.failed) return;
    state.ready = true;
    clearInterval(watchLoading);
    page.place.classList.remove("loading");
    page.sayHow(true);
  }
  showLoading();

  page.arrival = arrival;
  page.gameReady = gameReady;
})(window.kelvoraPage);
