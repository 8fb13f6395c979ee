// On a first visit the worker keeps the files the page has fetched; an
// engine with no HTTP cache for it to take them from (WebKit's) would
// download them again. So the page hands over what it has: the wasm, as it
// arrives (wasm.js); the page itself, as it read itself back before any
// part changed it (state.js), so long as nothing came after its script;
// its own script and the game's, each put back together from the function
// it runs as (the build writes each so, cmake/web_script_source.cmake).
// The worker takes them from here, in a cache of their own, only by their
// digest (a file that does not come back byte for byte it fetches), and
// then throws this away. It is asked for the build once this is done.
(function (page) {
  "use strict";
  var HANDED_OVER = "arrived";
  function handOver(name, body) {
    if (!page.arrived) return;
    var before = page.state.handedOver;
    var put = caches.open(HANDED_OVER).then(function (cache) {
      return cache.put(name, new Response(body));
    }).catch(function () {});
    page.state.handedOver = Promise.all([before, put]);
  }

  // Anything after the page's script (a host's own lines, say) was not
  // read back with the page, which then is not the page as it came.
  function pageWhole() {
    var script = page.arrived.script;
    return !!script && script.parentNode === document.body && !script.nextSibling &&
        !document.body.nextSibling && !document.documentElement.nextSibling;
  }

  function handOverPage() {
    if (!page.arrived) return;
    if (pageWhole()) handOver("index.html", page.arrived.page);
    Array.prototype.forEach.call(document.scripts, function (script) {
      var source = script.kelvoraSource;
      if (typeof source === "function") {
        handOver(script.getAttribute("src"),
                 "@KELVORA_SCRIPT_BEFORE@" + source + "@KELVORA_SCRIPT_AFTER@\n");
      }
    });
  }

  page.handOver = handOver;
  page.handOverPage = handOverPage;
})(window.kelvoraPage);
