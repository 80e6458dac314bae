// How the screen fits the window: where the things beside it go, and the scale of its dots
// (a whole multiple of 640 x 400 where one fits well, else the largest that fits).
"use strict";

const ZvFit = (() => {
    const DOTS_W = 640;
    const DOTS_H = 400;
    const WELL = 0.8;            // a whole scale this close to the largest is taken instead
    const SCALE_STEP = 1 / 64;   // fractional scales in steps the dots can be laid out on
    const BESIDE_MIN_SCALE = 1.2; // the side panel goes beside the screen only if it leaves this
    const SHORT_HEIGHT = 520;    // a landscape window lower than this puts the keys beside
    const SIDE_WIDTH = 300;      // as style.css's --side

    function scaleFor(roomW, roomH) {
        const largest = Math.min(roomW / DOTS_W, roomH / DOTS_H);
        const whole = Math.floor(largest);
        if (whole >= 1 && whole >= largest * WELL) return whole;
        return Math.max(SCALE_STEP, Math.floor(largest / SCALE_STEP) * SCALE_STEP);
    }

    // "beside": the side panel right of the screen; "short": the keys right of the screen and
    // the side below; "under": keys and side below.
    function layoutFor(width, height) {
        if (width > height && height < SHORT_HEIGHT) return "short";
        if (width - SIDE_WIDTH >= DOTS_W * BESIDE_MIN_SCALE + 4 * 8 && width > height) return "beside";
        return "under";
    }

    // The room left for the screen, given the sizes of what must stay visible with it.
    function roomFor(layout, view, parts) {
        const g = parts.gap;
        if (layout === "beside")
            return [view.width - parts.sideWidth - 3 * g, view.height - parts.headerHeight - parts.keysHeight - 4 * g];
        if (layout === "short")
            return [view.width - parts.keysWidth - 3 * g, view.height - 2 * g];
        return [view.width - 2 * g, view.height - parts.headerHeight - parts.keysHeight - 4 * g];
    }

    return { DOTS_W, DOTS_H, scaleFor, layoutFor, roomFor };
})();
