// The game's wasm, fetched by the page with what has arrived of it told as
// it comes, and on a first visit handed to the worker (hand_over.js). Its
// size is known from the answer unless the host compressed it on the way.
(function (page) {
  "use strict";
  function fetchWasm() {
    return fetch("index.wasm", {credentials: "same-origin"}).then(function (response) {
      if (!response.ok) throw new Error(response.status);
      var size = response.headers.get("Content-Encoding") ? 0
          : Number(response.headers.get("Content-Length")) || 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (bytes) {
          page.arrival("wasm", bytes.byteLength, size, true);
          page.handOver("index.wasm", bytes);
          return bytes;
        });
      }
      var reader = response.body.getReader(), chunks = [], got = 0;
      return (function more() {
        return reader.read().then(function (step) {
          if (!step.done) {
            chunks.push(step.value);
            got += step.value.length;
            page.arrival("wasm", got, size, false);
            return more();
          }
          var bytes = new Uint8Array(got), at = 0;
          chunks.forEach(function (chunk) {
            bytes.set(chunk, at);
            at += chunk.length;
          });
          page.arrival("wasm", got, size, true);
          page.handOver("index.wasm", bytes);
          return bytes.buffer;
        });
      })();
    });
  }

  page.fetchWasm = fetchWasm;
})(window.kelvoraPage);
