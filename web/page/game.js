// The page's hand to the game: the Module that Emscripten's script reads,
// through whose hooks the game tells the page how its start goes and why it
// stopped. The last of the page's parts.
(function (page) {
  "use strict";
  var stopped = page.stopped;
  // The page's words for the game's exit statuses that stop it.
  var STOPPED = page.stoppedWords;

  // A browser runs the game only from a web server: from a file it refuses
  // to fetch the game and its pictures.
  if (location.protocol === "file:") {
    stopped("browsers do not run it from a file. Serve its folder from a web server " +
            "(python3 -m http.server in it, say) and open the page there.");
  }

  window.Module = {
    canvas: page.canvas,
    print: function () {},
    printErr: function (text) {
      // A packed picture that does not decode stops the start here,
      // before the game can try it: told as the game's status 2 is.
      if (String(text).indexOf("Preloading file") === 0) stopped(STOPPED[2]);
    },
    // The packed pictures' loader tells what has arrived of them this way.
    setStatus: function (text) {
      var parts = /\((\d+)\/(\d+)\)/.exec(text);
      if (parts) page.arrival("data", Number(parts[1]), Number(parts[2]), false);
    },
    // The game's wasm, fetched by the page so that one that does not
    // arrive is told as any other missing file is, and one that arrives
    // but does not compile as a browser that cannot run it.
    instantiateWasm: function (imports, receive) {
      page.fetchWasm().then(function (bytes) {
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
      page.arrival("data", 0, 0, true);
      if (location.protocol !== "file:") page.keepForOffline();
    },
    // Called once main waits for its first key, the opening picture shown.
    postRun: [page.gameReady],
    onExit: function (status) {
      if (STOPPED[status]) stopped(STOPPED[status]);
    },
    onAbort: function () {
      stopped("the browser could not run it.");
    },
  };
})(window.kelvoraPage);
