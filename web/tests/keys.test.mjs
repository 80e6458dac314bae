// The page's key map (page/keys.js): PC key presses as the PC-98 keys the other front ends give.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const ZvKeys = vm.runInNewContext(`${fs.readFileSync(path.join(here, "../page/keys.js"), "utf8")}; ZvKeys`);
const { KEY, MOD } = ZvKeys;
// Stands in for the program's zv_key_for_char: a key value for the characters with a key.
const KEYED = "yYn3";
const SCAN = 0x4200;
const keyForChar = ch => (KEYED.includes(String.fromCharCode(ch)) ? SCAN | ch : 0);

const press = (key, mods = {}) => ({ key, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false, ...mods });

const CASES = [
    ["Esc", press("Escape"), { key: KEY.ESC, mods: 0 }],
    ["Return", press("Enter"), { key: KEY.RETURN, mods: 0 }],
    ["Space", press(" "), { key: KEY.SPACE, mods: 0 }],
    ["Shift with Right is SHIFT", press("ArrowRight", { shiftKey: true }), { key: KEY.RIGHT, mods: MOD.SHIFT }],
    ["Ctrl and Shift with Left", press("ArrowLeft", { ctrlKey: true, shiftKey: true }), { key: KEY.LEFT, mods: MOD.CTRL | MOD.SHIFT }],
    ["Alt with Left is GRPH, not the history", press("ArrowLeft", { altKey: true }), { key: KEY.LEFT, mods: MOD.GRPH }],
    ["Command stands in for Ctrl", press("ArrowRight", { metaKey: true }), { key: KEY.RIGHT, mods: MOD.CTRL }],
    ["Page Down is Roll Up", press("PageDown"), { key: KEY.ROLL_UP, mods: 0 }],
    ["Page Up is Roll Down", press("PageUp"), { key: KEY.ROLL_DOWN, mods: 0 }],
    ["a typed character", press("y"), { key: SCAN | 0x79, mods: 0 }],
    ["a shifted character keeps SHIFT", press("Y", { shiftKey: true }), { key: SCAN | 0x59, mods: MOD.SHIFT }],
    ["a digit", press("3"), { key: SCAN | 0x33, mods: 0 }],
    ["Alt with a character is GRPH", press("n", { altKey: true }), { key: SCAN | 0x6E, mods: MOD.GRPH }],
    ["Ctrl with a character stays the browser's", press("r", { ctrlKey: true }), null],
    ["Command with a character stays the browser's", press("y", { metaKey: true }), null],
    ["a character with no PC-98 key", press("q"), null],
    ["a character outside ASCII", press("é"), null],
    ["a full-width character", press("ー"), null],
    ["a key with no PC-98 key", press("F5"), null],
    ["Tab is left to the browser", press("Tab"), null],
    ["a modifier alone", press("Shift", { shiftKey: true }), null],
];

for (const [what, event, expected] of CASES) {
    test(`key map: ${what}`, () => {
        const got = ZvKeys.keyOf(event, keyForChar);
        assert.deepEqual(got === null ? null : { ...got }, expected);
    });
}
