// PC keys as the browser reports them, turned into PC-98 key events (console/keys.h): the
// same keys as the terminal and the window, Shift / Ctrl / Alt (Option) for SHIFT / CTRL / GRPH.
"use strict";

const ZvKeys = (() => {
    const KEY = {
        ESC: 0x001B, RETURN: 0x1C0D, SPACE: 0x3420, ROLL_UP: 0x3600, ROLL_DOWN: 0x3700,
        UP: 0x3A00, LEFT: 0x3B00, RIGHT: 0x3C00, DOWN: 0x3D00,
    };
    const MOD = { SHIFT: 0x01, GRPH: 0x08, CTRL: 0x10 };

    // Keys that give no character, by KeyboardEvent.key (the keypad's keys with Num Lock off
    // come as these too).
    const SPECIAL = {
        Escape: KEY.ESC, Enter: KEY.RETURN, " ": KEY.SPACE, Spacebar: KEY.SPACE,
        ArrowUp: KEY.UP, ArrowDown: KEY.DOWN, ArrowLeft: KEY.LEFT, ArrowRight: KEY.RIGHT,
        Up: KEY.UP, Down: KEY.DOWN, Left: KEY.LEFT, Right: KEY.RIGHT,
        PageDown: KEY.ROLL_UP, PageUp: KEY.ROLL_DOWN,
    };

    const FIRST_PRINTABLE = 0x21;
    const LAST_PRINTABLE = 0x7E;

    // The modifier byte. Where the system takes Ctrl with the cursor keys (macOS switches
    // desktops with them), Command stands in for Ctrl.
    function modsOf(e) {
        let mods = 0;
        if (e.shiftKey) mods |= MOD.SHIFT;
        if (e.ctrlKey || e.metaKey) mods |= MOD.CTRL;
        if (e.altKey) mods |= MOD.GRPH;
        return mods;
    }

    // The PC-98 key of a key press, or null for a key the editor has no use for (which the
    // browser then handles as usual). keyForChar gives the key value of a printable ASCII byte.
    function keyOf(e, keyForChar) {
        const mods = modsOf(e);
        if (Object.prototype.hasOwnProperty.call(SPECIAL, e.key)) return { key: SPECIAL[e.key], mods };
        if (e.key.length !== 1) return null;
        const ch = e.key.charCodeAt(0);
        if (ch < FIRST_PRINTABLE || ch > LAST_PRINTABLE) return null;
        if ((e.ctrlKey || e.metaKey) && !e.altKey) return null; // the browser's own shortcuts
        const key = keyForChar(ch);
        return key ? { key, mods } : null;
    }

    return { KEY, MOD, modsOf, keyOf };
})();
