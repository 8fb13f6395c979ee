// The page's look (web/page.css, which the build gives this script as its
// text, sheet.js), given before anything is laid out. A page with a
// stylesheet of its own would have one more file for a first visit to
// fetch, and one whose bytes it could not hand to the worker. Until the
// look is given the page shows nothing but the dark background its
// color-scheme asks of the browser (and, with no script at all, a word on
// why nothing comes).
(function (page) {
  "use strict";
  if (window.CSSStyleSheet && "adoptedStyleSheets" in document &&
      "replaceSync" in CSSStyleSheet.prototype) {
    var sheet = new CSSStyleSheet();
    sheet.replaceSync(page.sheet);
    document.adoptedStyleSheets = [sheet];
  } else {
    // An older browser, as a style element: where the host allows no
    // inline style, the page stays plain but plays.
    var style = document.createElement("style");
    style.textContent = page.sheet;
    document.head.appendChild(style);
  }
  Array.prototype.forEach.call(document.querySelectorAll("main > [hidden]"), function (part) {
    part.hidden = false;
  });
})(window.kelvoraPage);
