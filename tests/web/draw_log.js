// The draw log that a test's page brings, ahead of the page's own scripts,
// for the web side of the video layer to tell (src/platform/web/sdl_web.js):
// the blits onto the window since the last flip, eight numbers each as the
// desktop's shim writes them (the source's width and height, its clip or
// -1s, the position); the frames shown since a test started the log, the
// key events the game took, each with the number of frames shown before
// it, and the captions it set, the one it showed then first. Read by
// kit.pages.DrawLog.
window.kelvoraDrawLog = (function () {
  "use strict";
  var drawing = [], shown = [], frames = null, keys = null, caption = null, captions = null;
  return {
    blit: function (numbers) {
      drawing.push.apply(drawing, numbers);
    },
    flip: function () {
      if (frames) frames.push(drawing.slice());
      var was = shown;
      shown = drawing;
      drawing = was;
      drawing.length = 0;
    },
    key: function (type, key) {
      if (keys) keys.push([frames.length, type, key]);
    },
    caption: function (text) {
      caption = text;
      if (captions) captions.push(text);
    },
    start: function () {
      frames = shown.length ? [shown.slice()] : [];
      keys = [];
      captions = caption === null ? [] : [caption];
    },
    read: function (from, keysFrom, captionsFrom) {
      return JSON.stringify({frames: (frames || []).slice(from),
                             keys: (keys || []).slice(keysFrom),
                             captions: (captions || []).slice(captionsFrom)});
    },
  };
})();
