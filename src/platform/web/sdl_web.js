// The web side of the video layer. In the browser the game runs on
// Emscripten's own SDL 1.2, which draws on a canvas. Of the calls the game
// makes, it lacks two (SDL_DisplayFormat, SDL_WaitEvent) and ignores one
// (SDL_SetColorKey); those are filled in here, and the ways of its own that
// differ from the desktop's are mended, so that the game above runs and
// looks as it does on the desktop. Five more calls are taken over here for
// that and for a test's log below (IMG_Load, below; SDL_PollEvent, which
// drops a held key's repeats; SDL_UpperBlit, SDL_Flip and
// SDL_WM_SetCaption, which tell the log).
// - SDL_DisplayFormat is missing. It becomes a copy of the picture made
//   opaque, since the desktop's display format has no alpha channel.
// - SDL_SetColorKey is taken and ignored. A canvas blit knows alpha, not
//   colour keys, so the pixels of the keyed colour are made fully
//   transparent instead, and a blit leaves them undrawn.
// - Every picture is read back from its canvas once, as it is preloaded;
//   the browser warns unless a canvas says so when it is made, so every 2D
//   canvas is made to say so. The page's own canvas, the window, is asked
//   for opaque: every frame covers it whole, and the browser then has no
//   see-through layer to blend.
// - A held key repeats in the browser, keydown after keydown, where SDL on
//   the desktop sends one press until the release. The paddle adds up
//   presses, so the repeats are dropped before the game polls.
// - SDL_WaitEvent is missing. It becomes what it is in SDL 1.2 on the
//   desktop, a poll every 10 ms until an event comes, with the browser
//   given its turn in between, as SDL_Delay gives it.
// - Emscripten's preload decodes the packed pictures through blob: URLs,
//   which a host's security policy may refuse; they are decoded from their
//   bytes instead, onto a canvas as Emscripten draws them, and their pixels
//   read back there, a picture a task. IMG_Load takes that canvas and
//   those pixels, where Emscripten's draws the picture on a canvas of its
//   own and reads that back, and SDL_DisplayFormat and SDL_SetColorKey
//   rewrite them in place: the game's start, one task from main to the
//   opening picture, draws no picture twice and reads none back.
// - Emscripten's SDL hears of the page going away through "unload", which
//   keeps browsers from putting the page in their back/forward cache. It
//   hears "pagehide" instead, and only when the page is not kept there: a
//   page brought back with Back or Forward goes on with its game.
// Beside those, a test's page may bring a log of the frames the game shows
// (tests/web/draw_log.js), which is told of them here; a player's page
// brings none, and its frames pay one test each for it.
mergeInto(LibraryManager.library, {
  // Gives a surface `image` as the pixels its canvas holds, as a lock
  // would read them back, and its pixel buffer a copy of them, as a lock
  // leaves it.
  $kelvoraTakePixels__deps: ['$SDL'],
  $kelvoraTakePixels: function(surf, image) {
    var data = SDL.surfaces[surf];
    data.image = image;
    if (data.buffer) HEAPU8.set(image.data, data.buffer);
  },

  // Rewrites the pixels of a surface's canvas with `change(words)`, words
  // being the pixels as 32-bit words (red in the low byte, alpha in the
  // high one, as every browser's byte order has them), which tells what it
  // did, one of kelvoraRewritten: UNCHANGED, EXACT (every pixel is now
  // opaque or 0, as the canvas holds them exactly) or ROUNDED (some is half
  // see-through, as the canvas holds it rounded). A rewrite that changes a pixel brings the surface's
  // pixel buffer up to date, as IMG_Load leaves it, reading the pixels back
  // only where the canvas rounded them; one that changes none writes
  // nothing back. The pixels are those SDL_DisplayFormat has just handed
  // over with its copy, else they are read back from the canvas.
  $kelvoraRewritePixels__deps: ['$SDL', '$kelvoraTakePixels', '$kelvoraRewritten'],
  $kelvoraRewritePixels: function(surf, change) {
    var data = SDL.surfaces[surf];
    var image = data.kelvoraPixels || data.ctx.getImageData(0, 0, data.width, data.height);
    delete data.kelvoraPixels;
    var words = new Uint32Array(image.data.buffer, image.data.byteOffset, image.data.length / 4);
    var did = change(words);
    if (did === kelvoraRewritten.UNCHANGED) return;
    delete image.kelvoraOpaque;
    data.ctx.putImageData(image, 0, 0);
    if (did === kelvoraRewritten.ROUNDED) {
      image = data.ctx.getImageData(0, 0, data.width, data.height);
    }
    kelvoraTakePixels(surf, image);
  },
  $kelvoraRewritten: {UNCHANGED: 0, EXACT: 1, ROUNDED: 2},

  // IMG_Load of a preloaded picture, as Emscripten's own but for its
  // first load: the canvas it was preloaded on becomes the picture's, with
  // the pixels read back there (Emscripten's draws it on another canvas,
  // and reads that back). The preload's decoded picture stays for a later
  // load of the same name, which draws and reads back as Emscripten's. The
  // build decodes nothing but preloaded pictures; anything else is no
  // picture, as in Emscripten's.
  IMG_Load_RW__deps: ['$SDL', '$PATH_FS', 'SDL_FreeRW', '$kelvoraTakePixels'],
  IMG_Load_RW: function(rwopsID, freeSrc) {
    var rwops = SDL.rwops[rwopsID];
    if (rwops === undefined) return 0;
    try {
      if (rwops.filename === undefined) return 0;
      var filename = PATH_FS.resolve(rwops.filename);
      var raw = Module['preloadedImages'][filename];
      if (!raw) return 0;
      var surf = SDL.makeSurface(raw.width, raw.height, 0, false, 'load:' + filename);
      var data = SDL.surfaces[surf];
      if (raw.kelvoraPixels) {
        SDL.canvasPool.push(data.canvas);
        data.canvas = raw;
        data.ctx = raw.getContext('2d');
        Module['preloadedImages'][filename] = raw.kelvoraDecoded;
        kelvoraTakePixels(surf, raw.kelvoraPixels);
        delete raw.kelvoraPixels;
        delete raw.kelvoraDecoded;
        return surf;
      }
      data.ctx.globalCompositeOperation = 'copy';
      data.ctx.drawImage(raw, 0, 0);
      data.ctx.globalCompositeOperation = 'source-over';
      kelvoraTakePixels(surf, data.ctx.getImageData(0, 0, data.width, data.height));
      return surf;
    } finally {
      if (rwops && freeSrc) _SDL_FreeRW(rwopsID);
    }
  },

  // Whether a loaded picture has no see-through pixel: a JPEG has none,
  // and any other is asked of its pixels as IMG_Load's lock read them,
  // unless the preload has asked them already (a rewrite forgets that).
  $kelvoraOpaque__deps: ['$SDL', '$kelvoraAllOpaque'],
  $kelvoraOpaque: function(surf) {
    var data = SDL.surfaces[surf];
    if (/^load:.*\.jpe?g$/i.test(data.source)) return true;
    if (!data.image) return false;
    if (data.image.kelvoraOpaque === undefined) {
      data.image.kelvoraOpaque = kelvoraAllOpaque(data.image);
    }
    return data.image.kelvoraOpaque;
  },
  // Whether every pixel of an ImageData is opaque.
  $kelvoraAllOpaque: function(image) {
    var words = new Uint32Array(image.data.buffer, image.data.byteOffset, image.data.length / 4);
    for (var i = 0; i < words.length; i++) {
      if (words[i] < 0xff000000) return false;
    }
    return true;
  },

  // Runs once as the script starts, before SDL makes any canvas. The names
  // are quoted: the build's minifier would rename them otherwise.
  $kelvoraReadableCanvases: function() {
    var getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(type, attributes) {
      if (type === '2d') {
        attributes = Object.assign({'willReadFrequently': true}, attributes);
        if (this === Module['canvas']) attributes['alpha'] = false;
      }
      return getContext.call(this, type, attributes);
    };
    var listen = window.addEventListener;
    window.addEventListener = function(type, listener, options) {
      if (type !== 'unload') return listen.call(this, type, listener, options);
      listen.call(this, 'pagehide', function(e) {
        if (!e.persisted) listener({'type': 'unload'});
      }, options);
    };
  },
  $kelvoraReadableCanvases__postset: 'kelvoraReadableCanvases();',

  // Emscripten's preload decodes the packed pictures through blob: URLs,
  // which a host's policy may refuse (img-src 'self' data:, as most strict
  // ones have it). They are decoded from their bytes here instead, ahead of
  // Emscripten's own decoder, onto a canvas as it draws them, for IMG_Load
  // to find, with the pixels it would read back from it. Each picture is
  // drawn and read back in a task of its own, as the browser's decoding
  // of them ends together or not. Under node, with no pictures to draw,
  // there is nothing to do.
  $kelvoraPictures__deps: ['$kelvoraAllOpaque'],
  $kelvoraPictures: function() {
    if (typeof createImageBitmap !== 'function') return;
    var plugins = Module['preloadPlugins'] || (Module['preloadPlugins'] = []);
    plugins.unshift({
      'canHandle': function(name) {
        return /\.(png|jpe?g|bmp)$/i.test(name);
      },
      'handle': function(bytes, name, onload, onerror) {
        createImageBitmap(new Blob([bytes])).then(function(bitmap) {
          setTimeout(function() {
            var canvas = document.createElement('canvas');
            canvas.width = bitmap.width;
            canvas.height = bitmap.height;
            var ctx = canvas.getContext('2d');
            ctx.drawImage(bitmap, 0, 0);
            var image = ctx.getImageData(0, 0, canvas.width, canvas.height);
            image.kelvoraOpaque = kelvoraAllOpaque(image);
            canvas.kelvoraPixels = image;
            canvas.kelvoraDecoded = bitmap;
            Module['preloadedImages'][name] = canvas;
            onload(bytes);
          }, 0);
        }, function() {
          onerror();
        });
      },
    });
  },
  $kelvoraPictures__postset: 'kelvoraPictures();',

  // The tests' draw log, where a test's page has one (window.kelvoraDrawLog,
  // tests/web/draw_log.js): told of each blit onto the window, each flip,
  // each key event the game takes and each caption it sets, as the
  // desktop's test shim logs them. A player's page has none.
  $kelvoraWatch: {
    log: null,
    find: function() {
      kelvoraWatch.log = (typeof window === 'object' && window['kelvoraDrawLog']) || null;
    },
  },
  $kelvoraWatch__postset: 'kelvoraWatch.find();',

  SDL_WM_SetCaption__deps: ['$kelvoraWatch'],
  SDL_WM_SetCaption__sig: 'vii',
  SDL_WM_SetCaption: function(title, icon) {
    if (!title) return;
    var text = UTF8ToString(title);
    if (kelvoraWatch.log) kelvoraWatch.log['caption'](text);
    if (typeof setWindowTitle != 'undefined') setWindowTitle(text);
  },

  SDL_UpperBlit__deps: ['$SDL', '$kelvoraWatch'],
  SDL_UpperBlit__sig: 'iiiii',
  SDL_UpperBlit: function(src, srcrect, dst, dstrect) {
    // Before the blit, which clips dstrect in place: the source's width and
    // height, its clip or -1s, the position.
    if (kelvoraWatch.log && dst === SDL.screen && SDL.surfaces[src]) {
      var from = SDL.surfaces[src];
      var clip = srcrect ? SDL.loadRect(srcrect) : {x: -1, y: -1, w: -1, h: -1};
      var at = dstrect ? SDL.loadRect(dstrect) : {x: 0, y: 0};
      kelvoraWatch.log['blit']([from.width, from.height, clip.x, clip.y, clip.w, clip.h,
                                at.x, at.y]);
    }
    return SDL.blitSurface(src, srcrect, dst, dstrect, false);
  },

  // The canvas shows what was blitted at once; a flip only ends a frame.
  SDL_Flip__deps: ['$kelvoraWatch'],
  SDL_Flip__sig: 'ii',
  SDL_Flip: function(surf) {
    if (kelvoraWatch.log) kelvoraWatch.log['flip']();
    return 0;
  },

  SDL_DisplayFormat__deps: ['SDL_ConvertSurface', '$kelvoraRewritePixels', '$kelvoraRewritten',
                            '$kelvoraOpaque', '$kelvoraReadableCanvases', '$kelvoraPictures'],
  SDL_DisplayFormat: function(surf) {
    var copy = _SDL_ConvertSurface(surf, 0, 0);
    if (!copy) return 0;
    // A picture with no see-through pixel (a JPEG, an opaque PNG) is
    // copied as it is: the copy is opaque already, and its pixels,
    // rewritten, would cost the start a long task for nothing. They are
    // handed to the colour key that the game sets next, which then reads
    // nothing back either; its pixel buffer is filled, as any surface's,
    // when it is locked. Any other picture's pixels, as IMG_Load left
    // them, are copied and made opaque, with no read back either: the
    // copy's canvas holds what the picture's does.
    var from = SDL.surfaces[surf];
    if (kelvoraOpaque(surf)) {
      SDL.surfaces[copy].kelvoraPixels = from.image;
      return copy;
    }
    if (from.image) {
      SDL.surfaces[copy].kelvoraPixels =
          new ImageData(new Uint8ClampedArray(from.image.data), from.width, from.height);
    }
    kelvoraRewritePixels(copy, function(words) {
      var changed = false;
      for (var i = 0; i < words.length; i++) {
        if (words[i] < 0xff000000) {
          words[i] |= 0xff000000;
          changed = true;
        }
      }
      return changed ? kelvoraRewritten.EXACT : kelvoraRewritten.UNCHANGED;
    });
    return copy;
  },

  SDL_SetColorKey__deps: ['$kelvoraRewritePixels', '$kelvoraRewritten'],
  SDL_SetColorKey: function(surf, flag, key) {
    if (!surf || !(flag & 0x00020000 /* SDL_SRCCOLORKEY */)) return 0;
    // SDL_MapRGB gives red in the low byte, then green, then blue, as the
    // words of a rewrite hold them. A keyed pixel becomes 0: a canvas
    // keeps no colour where there is no alpha, and reads it back as 0.
    var rgb = key & 0xffffff;
    kelvoraRewritePixels(surf, function(words) {
      var changed = false, rounded = false;
      for (var i = 0; i < words.length; i++) {
        var word = words[i];
        if ((word & 0xffffff) === rgb && word !== 0) {
          words[i] = 0;
          changed = true;
        } else if (word < 0xff000000 && word !== 0) {
          rounded = true;
        }
      }
      if (!changed) return kelvoraRewritten.UNCHANGED;
      return rounded ? kelvoraRewritten.ROUNDED : kelvoraRewritten.EXACT;
    });
    return 0;
  },

  SDL_PollEvent__deps: ['$SDL', '$kelvoraWatch'],
  SDL_PollEvent__sig: 'ii',
  SDL_PollEvent: function(ptr) {
    // Most polls find the queue empty: they cost nothing here.
    if (!SDL.events.length) return SDL.pollEvent(ptr);
    SDL.events = SDL.events.filter(function(e) {
      return !(e.type === 'keydown' && e.repeat);
    });
    var next = SDL.events[0];
    var taken = SDL.pollEvent(ptr);
    if (taken && kelvoraWatch.log && next && (next.type === 'keydown' || next.type === 'keyup')) {
      kelvoraWatch.log['key'](next.type, next.key);
    }
    return taken;
  },

  // A timer fires a little late, and a frame paced by sleeps that each end
  // late comes out longer than the game meant it: the rate falls short of
  // the desktop's, by as much as the browser is late. Each sleep is given a
  // deadline instead, on SDL's own millisecond clock (SDL_GetTicks, which
  // the game paces and counts its frames by), paying back the lateness of
  // the sleep just before it, so that the frames keep to the game's grid:
  // a frame that begins on the millisecond its sleep was due to end is as
  // long as the game meant it. A timer cannot end a sleep before its
  // deadline on that clock, and mostly ends it within the millisecond.
  // Up to one millisecond is paid back (a sleep that ended one late), and
  // a hiccup of the machine beyond that is lost, as on the desktop: a
  // second of frames that begins late then holds 50 of them, or 51 in
  // 1019 ms or more, and the rate the game shows stays within its cap. A
  // sleep the game asks for long after the last one ended (the first of a
  // game, one after a wait for a key) pays nothing back.
  $kelvoraSleep: {due: 0, woke: -Infinity},
  SDL_Delay__deps: ['$kelvoraSleep', '$safeSetTimeout', 'SDL_GetTicks'],
  SDL_Delay__sig: 'vi',
  SDL_Delay: function(ms) {
    // Without Asyncify (the tools run under node) the browser cannot be
    // waited for: the time is waited out.
    if (typeof Asyncify === 'undefined') {
      var end = _SDL_GetTicks() + ms;
      while (_SDL_GetTicks() < end) {
      }
      return;
    }
    // Asyncify calls this again as the game resumes: only the first call,
    // which starts the sleep, reckons its deadline.
    Asyncify.handleSleep(function(wakeUp) {
      var sleep = kelvoraSleep;
      var now = _SDL_GetTicks();
      var REPAID_MS = 1;
      // Within this many ms of the last sleep's end, a sleep follows it.
      var FOLLOWS_MS = 40;
      var late = 0;
      if (now - sleep.woke < FOLLOWS_MS) {
        late = Math.min(Math.max(sleep.woke - sleep.due, 0), REPAID_MS, ms);
      }
      sleep.due = now + ms - late;
      safeSetTimeout(function() {
        // A browser's timer and its clock may disagree by a fraction.
        while (_SDL_GetTicks() < sleep.due) {
        }
        sleep.woke = _SDL_GetTicks();
        wakeUp();
      }, sleep.due - now);
    });
  },

  // Without Asyncify (the tools run under node) the browser cannot be
  // waited for: 0, SDL's word for a wait that failed, unless an event is
  // there already.
  SDL_WaitEvent__deps: ['SDL_PollEvent', '$safeSetTimeout'],
  SDL_WaitEvent__sig: 'ii',
  SDL_WaitEvent: function(ptr) {
    if (typeof Asyncify === 'undefined') return _SDL_PollEvent(ptr);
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
});
