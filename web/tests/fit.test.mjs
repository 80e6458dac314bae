// Where the screen goes and its scale (page/fit.js): a whole multiple of 640 x 400 where one
// fits well, else the largest scale that fits; the side panel beside the screen only where it
// leaves the screen large, the keys beside it on a low landscape window.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const ZvFit = vm.runInNewContext(`${fs.readFileSync(path.join(here, "../page/fit.js"), "utf8")}; ZvFit`);

const SCALES = [
    ["room for exactly twice", [1280, 800], 2],
    ["a little more than twice: twice", [1500, 950], 2],
    ["2.45 times: twice, whole and close enough", [1568, 980], 2],
    ["1.49 times: no whole scale close enough", [956, 700], 1.484375],
    ["1.09 times: once", [700, 1000], 1],
    ["the height is what limits", [2000, 560], 1.390625],
    ["1.25 times: once, as close as a whole scale must be", [2000, 500], 1],
    ["smaller than the dots: the largest that fits", [374, 700], 0.578125],
    ["a tiny window still gets a screen", [5, 5], 1 / 64],
];

for (const [what, [w, h], scale] of SCALES)
    test(`scale: ${what}`, () => assert.equal(ZvFit.scaleFor(w, h), scale));

const LAYOUTS = [
    [1920, 1080, "beside"], [1280, 800, "beside"], [1024, 768, "under"], [768, 1024, "under"],
    [390, 844, "under"], [844, 390, "short"], [1280, 500, "short"],
];

for (const [w, h, layout] of LAYOUTS)
    test(`layout at ${w} x ${h}: ${layout}`, () => assert.equal(ZvFit.layoutFor(w, h), layout));

test("the room: what stays visible is taken off", () => {
    const parts = { gap: 8, headerHeight: 40, keysHeight: 50, keysWidth: 200, sideWidth: 300 };
    assert.deepEqual([...ZvFit.roomFor("beside", { width: 1280, height: 800 }, parts)], [956, 678]);
    assert.deepEqual([...ZvFit.roomFor("under", { width: 390, height: 844 }, parts)], [374, 722]);
    assert.deepEqual([...ZvFit.roomFor("short", { width: 844, height: 390 }, parts)], [620, 374]);
});
