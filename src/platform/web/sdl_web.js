// The web side of the video layer. In the browser the game runs on
// Emscripten's own SDL 1.2, which draws on a canvas. It serves every call the
// game makes but three, and those are mended here, so that the game above
// runs and looks as it does on the desktop:
// - SDL_DisplayFormat is missing. It becomes a copy of the picture made
//   opaque, since the desktop's display format has no alpha channel.
// - SDL_SetColorKey is taken and ignored. A canvas blit knows alpha, not
//   colour keys, so the pixels of the keyed colour are made fully
//   transparent instead, and a blit leaves them undrawn.
// - Every picture is read back from its canvas, here and in Emscripten's
//   SDL; the browser warns unless a canvas says so when it is made, so
//   every 2D canvas is made to say so.
// - A held key repeats in the browser, keydown after keydown, where SDL on
//   the desktop sends one press until the release. The paddle adds up
//   presses, so the repeats are dropped before the game polls.
// - SDL_WaitEvent is missing. It becomes what it is in SDL 1.2 on the
//   desktop, a poll every 10 ms until an event comes, with the browser
//   given its turn in between, as SDL_Delay gives it.
mergeInto(LibraryManager.library, {
  // Rewrites every pixel of a surface's canvas with `change(rgba, i)`, i
  // being the index of a pixel's red byte, and brings the surface's pixel
  // buffer up to date from it, as IMG_Load leaves it.
  $kelvoraRewritePixels__deps: ['$SDL', 'SDL_LockSurface'],
  $kelvoraRewritePixels: function(surf, change) {
    var data = SDL.surfaces[surf];
    var image = data.ctx.getImageData(0, 0, data.width, data.height);
    var rgba = image.data;
    for (var i = 0; i < rgba.length; i += 4) {
      change(rgba, i);
    }
    data.ctx.putImageData(image, 0, 0);
    _SDL_LockSurface(surf);
    data.locked--;
  },

  // Runs once as the script starts, before SDL makes any canvas.
  $kelvoraReadableCanvases: function() {},
  $kelvoraReadableCanvases__postset:
      '(function() {' +
      '  var getContext = HTMLCanvasElement.prototype.getContext;' +
      '  HTMLCanvasElement.prototype.getContext = function(type, attributes) {' +
      '    if (type === "2d") attributes = Object.assign({willReadFrequently: true}, attributes);' +
      '    return getContext.call(this, type, attributes);' +
      '  };' +
      '})();',

  SDL_DisplayFormat__deps: ['SDL_ConvertSurface', '$kelvoraRewritePixels', '$kelvoraReadableCanvases'],
  SDL_DisplayFormat: function(surf) {
    var copy = _SDL_ConvertSurface(surf, 0, 0);
    if (!copy) return 0;
    kelvoraRewritePixels(copy, function(rgba, i) {
      rgba[i + 3] = 255;
    });
    return copy;
  },

  SDL_SetColorKey__deps: ['$kelvoraRewritePixels'],
  SDL_SetColorKey: function(surf, flag, key) {
    if (!surf || !(flag & 0x00020000 /* SDL_SRCCOLORKEY */)) return 0;
    // SDL_MapRGB gives red in the low byte, then green, then blue.
    var r = key & 0xff;
    var g = (key >> 8) & 0xff;
    var b = (key >> 16) & 0xff;
    kelvoraRewritePixels(surf, function(rgba, i) {
      if (rgba[i] === r && rgba[i + 1] === g && rgba[i + 2] === b) {
        rgba[i + 3] = 0;
      }
    });
    return 0;
  },

  SDL_PollEvent__deps: ['$SDL'],
  SDL_PollEvent__sig: 'ii',
  SDL_PollEvent: function(ptr) {
    // Most polls find the queue empty: they cost nothing here.
    if (SDL.events.length) {
      SDL.events = SDL.events.filter(function(e) {
        return !(e.type === 'keydown' && e.repeat);
      });
    }
    return SDL.pollEvent(ptr);
  },

#if ASYNCIFY
  SDL_WaitEvent__deps: ['SDL_PollEvent', '$safeSetTimeout'],
  SDL_WaitEvent__sig: 'ii',
  SDL_WaitEvent: function(ptr) {
    return Asyncify.handleSleep(function(wakeUp) {
      (function poll() {
        if (_SDL_PollEvent(ptr)) {
          wakeUp(1);
        } else {
          safeSetTimeout(poll, 10);
        }
      })();
    });
  },
#else
  // The browser cannot be waited for without Asyncify: 0, SDL's word for a
  // wait that failed, unless an event is there already.
  SDL_WaitEvent__deps: ['SDL_PollEvent'],
  SDL_WaitEvent__sig: 'ii',
  SDL_WaitEvent: function(ptr) {
    return _SDL_PollEvent(ptr);
  },
#endif
});
