// The page as a player meets it, in Chromium and in Firefox: the first screen, the screen fitted
// to each window (checked on a screenshot against the window renderer's dots), the folders of
// an image picked from a list, a store with its downloads, the end, a settled journal.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import * as b from "./browser.mjs";

// The windows the page must fit, with the least scale each must reach (the side panel, the
// keys and the heading beside or under the screen) and whether it is a touch screen.
const VIEWPORTS = [
    { width: 1920, height: 1080, touch: false, scale: 2, layout: "beside" },
    { width: 1280, height: 800, touch: false, least: 1.4, layout: "beside" },
    { width: 1024, height: 768, touch: false, least: 1.5, layout: "under" },
    { width: 768, height: 1024, touch: true, scale: 1, layout: "under" },
    { width: 390, height: 844, touch: true, least: 0.55, layout: "under" },
    { width: 844, height: 390, touch: true, least: 0.9, layout: "short" },
];

const haveMtools = spawnSync("mformat", ["--version"]).status === 0;

function copyFolder(from) {
    const to = b.scratchDir();
    fs.cpSync(from, to, { recursive: true });
    return to;
}

const demoPaths = demo => ["SAVEDATA.ZV", "FONT.ZV"].map(n => path.join(demo, n));

// A screenshot's dots inside the canvas against a reference frame: every pixel a PC-98 colour
// (nothing smoothed), and at a whole scale every dot's centre exactly the reference's; at
// another scale each pixel one of the reference dots around where it falls.
function expectShotMatches(shot, rect, scale, reference) {
    const left = Math.round(rect.left), top = Math.round(rect.top);
    const width = Math.round(rect.width), height = Math.round(rect.height);
    const at = (x, y) => {
        const i = (y * shot.width + x) * 4;
        return b.colourOf(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]);
    };
    const dot = (x, y, phase) => reference[phase][y * b.DOTS_W + x];
    const near = (x, y, c) => {
        for (const phase of ["visible", "hidden"])
            for (let dy = -1; dy <= 1; ++dy)
                for (let dx = -1; dx <= 1; ++dx) {
                    const rx = x + dx, ry = y + dy;
                    if (rx >= 0 && ry >= 0 && rx < b.DOTS_W && ry < b.DOTS_H && dot(rx, ry, phase) === c) return true;
                }
        return false;
    };
    if (Number.isInteger(scale)) {
        for (let y = 0; y < b.DOTS_H; ++y)
            for (let x = 0; x < b.DOTS_W; ++x) {
                const c = at(left + Math.floor((x + 0.5) * scale), top + Math.floor((y + 0.5) * scale));
                assert.ok(c === dot(x, y, "visible") || c === dot(x, y, "hidden"),
                    `dot ${x},${y} is ${c} on the screenshot, ${dot(x, y, "visible")} in the window's frame`);
            }
        return;
    }
    for (let y = 1; y < height - 1; ++y)
        for (let x = 1; x < width - 1; ++x) {
            const c = at(left + x, top + y);
            assert.notEqual(c, 0xFF, `pixel ${x},${y} of the screen is no PC-98 colour: smoothed`);
            const rx = Math.floor((x + 0.5) / scale), ry = Math.floor((y + 0.5) / scale);
            assert.ok(near(rx, ry, c), `pixel ${x},${y} (dot ${rx},${ry}) is ${c}, no dot of the window's frame there`);
        }
}

// A FAT12 floppy made by mtools with the demo files in each of the folders.
function floppyWithFolders(folders) {
    const demo = b.demoFolder();
    const dir = b.scratchDir();
    const image = path.join(dir, "game.img");
    fs.writeFileSync(image, Buffer.alloc(1440 * 1024));
    execFileSync("mformat", ["-i", image, "-f", "1440", "::"]);
    for (const f of folders) {
        execFileSync("mmd", ["-i", image, `::${f}`]);
        execFileSync("mcopy", ["-i", image, ...demoPaths(demo), `::${f}/`]);
    }
    return { dir, image };
}

for (const kind of b.BROWSERS) {
    describe(`in ${kind.name}`, { skip: kind.missing && `${kind.name} is not installed` }, () => {
        let server;
        let browser;
        before(async () => {
            server = await b.servePage();
            browser = await kind.launch();
        });
        after(async () => {
            await browser?.close();
            server?.close();
        });

        async function openPage(view = { width: 1280, height: 800, touch: false }) {
            const page = await browser.newPage();
            const errors = [];
            page.on("pageerror", e => errors.push(e.message));
            const touch = view.touch && kind.cdp; // Firefox's BiDi has no touch emulation
            await page.setViewport({ width: view.width, height: view.height, hasTouch: touch, isMobile: touch });
            await page.goto(server.url, { waitUntil: "load" });
            return { page, errors, touch };
        }

        async function typeScript(page, script, frames) {
            for (const k of b.parseScript(script)) {
                await b.pressKey(page, k);
                await b.settle(page, ++frames);
            }
            return frames;
        }

        for (const touch of kind.cdp ? [false, true] : [false]) {
            test(`the first screen says what the page is and the ways in${touch ? " (touch)" : ""}`, async () => {
                const { page, errors } = await openPage({ width: 1024, height: 768, touch });
                const shown = await page.evaluate(() => ({
                    heading: document.querySelector("h1").textContent,
                    intro: document.querySelector(".intro").textContent,
                    way: document.querySelector(".way").textContent,
                    buttons: [...document.querySelectorAll("#start button")].filter(x => !x.hidden).map(x => x.textContent),
                    screenShown: document.getElementById("screen").offsetParent !== null,
                }));
                assert.match(shown.heading, /zvedit/);
                assert.match(shown.heading, /ZORVAN/);
                assert.match(shown.intro, /never leave this machine/);
                assert.deepEqual(shown.buttons.slice(0, 3), ["Choose the files…", "Choose the folder…", "Choose a disk image…"]);
                if (touch) assert.doesNotMatch(shown.way, /drop/i, "no dropping on a touch screen");
                else assert.match(shown.way, /^Drop or choose/);
                assert.equal(shown.screenShown, false, "no empty black box before a save is given");
                assert.deepEqual(errors, []);
                await page.close();
            });
        }

        for (const view of VIEWPORTS) {
            test(`at ${view.width} x ${view.height} the whole screen is in view, its dots the window's`, async () => {
                const demo = b.demoFolder();
                const script = "0 3";
                const reference = b.referenceRun(copyFolder(demo), `${script} Esc Esc`);
                const { page, errors, touch } = await openPage(view);
                const inView = sel => page.$$eval(sel, (l, w, h) => l.filter(e => e.offsetParent !== null).map(e => {
                    const r = e.getBoundingClientRect();
                    return { id: e.id, inside: r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h };
                }), view.width, view.height);
                for (const way of await inView("#start button"))
                    assert.ok(way.inside, `${way.id} in view on the first screen`);
                await b.giveFiles(page, demoPaths(demo));
                await b.settle(page, 1);
                await typeScript(page, script, 1);
                await new Promise(r => setTimeout(r, 100)); // the canvas composited
                const got = await page.evaluate(() => ({ state: window.zvPage.state,
                    rect: document.getElementById("screen").getBoundingClientRect().toJSON(),
                    scrolled: document.scrollingElement.scrollTop + document.scrollingElement.scrollLeft,
                    view: [document.documentElement.clientWidth, window.innerHeight],
                    keys: document.getElementById("keyrow").offsetParent !== null,
                    keysRect: document.getElementById("keyrow").getBoundingClientRect().toJSON(),
                    card: document.getElementById("keycard").open,
                    cardRect: document.getElementById("keycard").getBoundingClientRect().toJSON(),
                    rendering: getComputedStyle(document.getElementById("screen")).imageRendering }));
                const { rect } = got;
                assert.equal(got.scrolled, 0);
                assert.ok(rect.left >= 0 && rect.top >= 0 && rect.right <= got.view[0] && rect.bottom <= got.view[1],
                    `the screen ${JSON.stringify(rect)} lies inside the window ${got.view}`);
                assert.equal(got.state.layout, view.layout);
                if (view.scale) assert.equal(got.state.scale, view.scale);
                else assert.ok(got.state.scale >= view.least, `scale ${got.state.scale} at least ${view.least}`);
                assert.ok(Math.abs(rect.width - b.DOTS_W * got.state.scale) < 1);
                assert.ok(/pixelated|crisp-edges/.test(got.rendering), got.rendering);
                assert.equal(got.keys, touch, touch ? "the keys out on a touch screen" : "the keys folded with a keyboard");
                if (touch)
                    assert.ok(got.keysRect.bottom <= got.view[1] && got.keysRect.right <= got.view[0], "the keys in view too");
                assert.equal(got.card, view.layout === "beside", "the key card open beside the screen, one tap away else");
                if (view.layout === "beside")
                    assert.ok(got.cardRect.bottom <= got.view[1] && got.cardRect.right <= got.view[0], "the whole key card in view");
                const shot = b.decodePng(Buffer.from(await page.screenshot()));
                expectShotMatches(shot, rect, got.state.scale, reference.frames[2]);
                // The end, its choices in view.
                await page.focus("#screen");
                await typeScript(page, "Esc Esc n", 3);
                await b.pressKey(page, b.parseScript("Esc")[0]);
                await page.waitForSelector("#end:not([hidden])");
                const end = await inView("#end button");
                assert.equal(end.length, 2);
                for (const choice of end) assert.ok(choice.inside, `${choice.id} in view at the end`);
                assert.deepEqual(errors, []);
                await page.close();
            });
        }


        // Tab through the page: every control in turn, each with a visible focus.
        async function tabStops(page, count) {
            const stops = [];
            for (let i = 0; i < count; ++i) {
                await page.keyboard.press("Tab");
                stops.push(await page.evaluate(() => {
                    const e = document.activeElement;
                    if (e === document.body) return null;
                    const style = getComputedStyle(e);
                    return { id: e.id || e.textContent.trim().slice(0, 20), outline: style.outlineStyle, focused: document.hasFocus(),
                        width: parseFloat(style.outlineWidth) };
                }));
            }
            return stops.filter(s => s !== null);
        }

        test("every control is reached by the keyboard, with a visible focus", async () => {
            const { page, errors } = await openPage();
            await page.mouse.click(5, 700); // the document focused, as a player's click gives it
            const first = await tabStops(page, 6);
            const ids = first.map(s => s.id);
            for (const id of ["open-files", "open-folder", "open-image"]) assert.ok(ids.includes(id), `${id} in ${ids}`);
            // (Headless Firefox may keep its tab without the system's focus, where no :focus
            // rule applies; the outline is then seen in Chromium only.)
            for (const s of first.filter(s => s.focused))
                assert.ok(s.outline !== "none" && s.width >= 2, `${s.id}: focus outline ${s.outline}`);
            assert.ok(kind.name !== "chromium" || first.every(s => s.focused));
            // In the editor: the screen first, then the key row's toggle and what is beside.
            const demo = b.demoFolder();
            await b.giveFiles(page, demoPaths(demo));
            await b.settle(page, 1);
            const label = await page.$eval("#screen", c => [document.activeElement === c, c.getAttribute("aria-label")]);
            assert.equal(label[0], true, "the screen has the focus, for typing");
            assert.match(label[1], /screen/);
            const running = (await tabStops(page, 9)).map(s => s.id);
            assert.equal(running[0], "keys-toggle");
            for (const id of ["tool-slot", "export-go", "export-table", "import-go", "diff-go", "Keys of this screen"])
                assert.ok(running.includes(id), `${id} in ${running}`);
            await page.focus("#keycard summary");
            // Pressing controls by keyboard: in Chromium (headless Firefox, its tab without the
            // system's focus, moves the focus with Tab but presses nothing with Return).
            if (kind.name !== "chromium") {
                await page.close();
                return;
            }
            await page.keyboard.press("Enter"); // the key card folds by keyboard
            assert.equal(await page.$eval("#keycard", d => d.open), false);
            await page.focus("#keys-toggle");
            await page.keyboard.press("Enter");
            assert.equal(await page.$eval("#keys-toggle", t => t.getAttribute("aria-expanded")), "true");
            // Return on an on-screen key presses that key: "0" opens slot 0 as typing it would.
            await page.focus('#keyrow [data-char="0"]');
            await page.keyboard.press("Enter");
            await b.settle(page, 2);
            const reference = b.referenceRun(copyFolder(demo), "0 Esc Esc");
            const frame = await b.canvasFrame(page, "visible");
            assert.equal(b.firstDifference(frame.dots, reference.frames[1].visible), null);
            assert.deepEqual(errors, []);
            await page.close();
        });


        test("the demo save: marked as a demo, stored as the terminal stores the same demo", async () => {
            const native = b.demoFolder();
            const script = "0 3 Return S-Right Esc Esc Esc y";
            const reference = b.referenceRun(native, script);
            const { page, errors } = await openPage();
            assert.match(await page.$eval("#open-demo", x => x.textContent), /demo save/);
            await page.click("#open-demo");
            await b.settle(page, 1);
            let frame = await b.canvasFrame(page, "visible");
            assert.equal(b.firstDifference(frame.dots, reference.frames[0].visible), null);
            const marked = await page.evaluate(() => ({ badge: !document.getElementById("demo-badge").hidden,
                badgeText: document.getElementById("demo-badge").textContent, title: document.title,
                demo: window.zvPage.state.demo }));
            assert.deepEqual(marked, { badge: true, badgeText: "DEMO SAVE", title: "zvedit (demo save)", demo: true });
            await typeScript(page, script, 1);
            frame = await b.canvasFrame(page, "visible");
            assert.equal(b.firstDifference(frame.dots, reference.frames.at(-1).visible), null);
            await page.waitForFunction(() => document.querySelectorAll("#stored a").length === 2);
            const links = await page.$$eval("#stored a", l => l.map(a => [a.download, a.textContent]));
            for (const [name, label] of links) {
                assert.match(label, /demo/, `${name}'s link says it is the demo's`);
                assert.ok((await b.linkBytes(page, name)).equals(fs.readFileSync(path.join(native, name))),
                    `the demo's ${name} holds the terminal program's bytes`);
            }
            assert.deepEqual(errors, []);
            await page.close();
        });

        test("the demo from file://, its program from the script copy", { skip: !kind.cdp && "Firefox's file:// is left to Chromium" }, async () => {
            const page = await browser.newPage();
            const errors = [];
            page.on("pageerror", e => errors.push(e.message));
            await page.goto(pathToFileURL(path.join(b.PAGE_DIR, "index.html")).href, { waitUntil: "load" });
            await page.click("#open-demo");
            await b.settle(page, 1);
            const reference = b.referenceRun(b.demoFolder(), "Esc");
            const frame = await b.canvasFrame(page, "visible");
            assert.equal(b.firstDifference(frame.dots, reference.frames[0].visible), null);
            assert.deepEqual(errors, []);
            await page.close();
        });

        // The command line's own answers, run natively in a copy of the folder.
        function zvedit(folder, args) {
            const run = spawnSync(b.tool("zvedit"), args, { cwd: folder });
            return { status: run.status, out: run.stdout, err: run.stderr.toString() };
        }

        async function chooseTool(page, input, files) {
            const handle = await page.$(input);
            await handle.uploadFile(...files);
        }

        async function toolText(page) {
            await page.waitForFunction(() => document.querySelector("#tool-out pre") !== null);
            return page.$eval("#tool-out pre", p => ({ text: p.textContent, error: p.classList.contains("error") }));
        }

        test("export, import and diff beside the screen, as the command line's", async () => {
            const demo = b.demoFolder();
            const native = copyFolder(demo);
            const { page, errors } = await openPage();
            await b.giveFiles(page, demoPaths(demo));
            await b.settle(page, 1);
            assert.equal(await page.$eval("#tools", t => !t.hidden && !document.getElementById("screen-box").contains(t)), true);
            // Exports of slot 0: the generals as CSV, all four tables as JSON.
            const EXPORTS = [
                { table: "generals", format: "csv", name: "slot0-generals.csv", args: ["--table", "generals", "--format", "csv"] },
                { table: "", format: "json", name: "slot0.json", args: ["--format", "json"] },
            ];
            for (const e of EXPORTS) {
                await page.select("#tool-slot", "0");
                await page.select("#export-table", e.table);
                await page.select("#export-format", e.format);
                await page.click("#export-go");
                await page.waitForFunction(n => [...document.querySelectorAll("#stored a")].some(a => a.download === n), {}, e.name);
                const out = path.join(b.scratchDir(), e.name);
                assert.equal(zvedit(native, ["export", "--slot", "0", ...e.args, "-o", out]).status, 0);
                const got = await b.linkBytes(page, e.name);
                assert.ok(got.equals(fs.readFileSync(out)), `${e.name} as the command line writes it`);
            }
            // A changed value imported, and one the screens could not give refused: not while
            // the editor runs, then as the command line answers.
            const csv = (await b.linkBytes(page, "slot0-generals.csv")).toString("utf8");
            const lines = csv.split("\n");
            const fields = lines[1].split(",");
            const WAR = lines[0].replace(/^\uFEFF/, "").split(",").indexOf("war");
            const changed = path.join(b.scratchDir(), "generals.csv");
            fs.writeFileSync(changed, [lines[0], [...fields.slice(0, WAR), "99", ...fields.slice(WAR + 1)].join(","), ...lines.slice(2)].join("\n"));
            const refused = path.join(b.scratchDir(), "generals.csv");
            fs.writeFileSync(refused, [lines[0], [...fields.slice(0, WAR), "101", ...fields.slice(WAR + 1)].join(","), ...lines.slice(2)].join("\n"));
            await page.click("#import-go");
            assert.equal((await toolText(page)).error, true, "no import while the editor runs");
            await page.focus("#screen");
            await b.pressKey(page, b.parseScript("Esc")[0]);
            await page.waitForSelector("#end:not([hidden])");

            const no = zvedit(copyFolder(native), ["import", "--slot", "0", refused]);
            assert.notEqual(no.status, 0);
            await chooseTool(page, "#import-input", [refused]);
            await page.waitForFunction(() => /101/.test(document.querySelector("#tool-out pre")?.textContent || ""));
            let shown = await toolText(page);
            assert.equal(shown.error, true);
            assert.equal(shown.text.trim(), no.err.trim().replaceAll(refused, "import/generals.csv"));
            assert.equal(await page.$$eval("#stored a", l => l.filter(a => a.download.startsWith("SAVEDATA")).length), 0, "nothing stored");

            const yes = zvedit(native, ["import", "--slot", "0", changed]);
            assert.equal(yes.status, 0, yes.err);
            await chooseTool(page, "#import-input", [changed]);
            await page.waitForFunction(() => document.querySelectorAll("#stored a[download^='SAVEDATA']").length === 2);
            shown = await toolText(page);
            assert.equal(shown.error, false);
            assert.equal(shown.text.trim(), yes.out.toString().trim());
            for (const name of ["SAVEDATA.ZV", "SAVEDATA.ZV.bak"])
                assert.ok((await b.linkBytes(page, name)).equals(fs.readFileSync(path.join(native, name))), `${name} as the import stores it`);

            // Compared with the demo as it was: the command line's diff lines.
            const other = b.scratchDir();
            fs.copyFileSync(path.join(demo, "SAVEDATA.ZV"), path.join(other, "SAVEDATA.ZV"));
            const d = zvedit(path.dirname(native), ["diff", path.basename(native), path.relative(path.dirname(native), other), "--slot", "0"]);
            assert.equal(d.status, 1);
            await chooseTool(page, "#diff-input", [path.join(other, "SAVEDATA.ZV")]);
            await page.waitForFunction(() => /99/.test(document.querySelector("#tool-out pre")?.textContent || ""));
            shown = await toolText(page);
            const strip = t => t.trim().split("\n").map(l => l.replace(/^[^:]*SAVEDATA\.ZV/, "SAVE"));
            assert.deepEqual(strip(shown.text), strip(d.out.toString()));
            assert.deepEqual(errors, []);
            await page.close();
        });


        test("the screen's text mirrored off-screen, and the key card following the screen in view", async () => {
            const { page, errors } = await openPage({ width: 390, height: 844, touch: true });
            await page.click("#open-demo");
            await b.settle(page, 1);
            const STEPS = [
                { keys: "", card: "slot", text: "変更するセーブデータの番号は？" },
                { keys: "0", card: "kind", text: "3. 武将情報の変更" },
                { keys: "3", card: "list", text: "ZORVAN　セーブデータエディター" },
                { keys: "Return", card: "edit", text: "武力" },
                { keys: "Esc Esc 1", card: "list", text: "都市" },
                { keys: "Return", card: "edit", text: "太守" },
                { keys: "Esc Esc 2", card: "list", text: "参  謀" },
                { keys: "Return", card: "edit", text: "名前(ｶﾅ)" },
                { keys: "Esc Esc 4", card: "list", text: "ア イ テ ム" },
                { keys: "Return", card: "owner", text: "新しい所有者" },
                { keys: "Esc Esc Esc", card: "store", text: "格納しますか？　（ｙ／ｎ）" },
            ];
            let frames = 1;
            for (const step of STEPS) {
                if (step.keys) frames = await typeScript(page, step.keys, frames);
                const got = await page.evaluate(() => {
                    const t = document.getElementById("screen-text");
                    const r = t.getBoundingClientRect();
                    return { text: t.textContent, lines: t.textContent.split("\n").length, width: r.width,
                        card: document.getElementById("keycard-body").dataset.card,
                        select: getComputedStyle(t).userSelect };
                });
                assert.ok(got.text.includes(step.text), `the mirrored text holds ${step.text}`);
                assert.equal(got.lines, 25);
                assert.ok(got.width <= 1, "off-screen");
                assert.notEqual(got.select, "none");
                assert.equal(got.card, step.card);
            }
            // On a phone the card is one tap away.
            assert.equal(await page.$eval("#keycard", d => d.open), false);
            await page.tap("#keycard summary");
            assert.equal(await page.$eval("#keycard", d => d.open), true);
            const rect = await page.$eval("#keycard-body", e => e.getBoundingClientRect().height);
            assert.ok(rect > 100, "the card shows its keys and colours");
            assert.deepEqual(errors, []);
            await page.close();
        });

        test("an image with two folders: a list of them, the one clicked opened and stored", { skip: !haveMtools && "mtools is not installed" }, async () => {
            const { dir, image } = floppyWithFolders(["/ZORVAN", "/COPY"]);
            const listed = b.referenceRun(copyFolder(dir), "Esc", ["game.img"]);
            assert.equal(listed.status, 1);
            const native = copyFolder(dir);
            const script = "0 3 Return S-Right Esc Esc Esc y Esc";
            const reference = b.referenceRun(native, script, ["game.img", "/COPY"]);
            assert.equal(reference.status, 0, reference.stdout);
            const { page, errors } = await openPage();
            await b.giveFiles(page, [image]);
            await page.waitForSelector("#folders:not([hidden]) button");
            const folders = await page.$$eval("#folder-list button", l => l.map(x => x.textContent));
            assert.deepEqual(folders, listed.lines.slice(1).map(l => l.replace(/^game\.img: /, "")));
            assert.deepEqual(await page.$$eval("#messages p", l => l.length), 0, "not the terminal's instruction");
            const copy = folders.findIndex(f => f.endsWith("/COPY"));
            await (await page.$$("#folder-list button"))[copy].click();
            await b.settle(page, 1);
            let frames = 1;
            for (const k of b.parseScript(script)) {
                await b.pressKey(page, k);
                if (frames < reference.frames.length) await b.settle(page, ++frames);
            }
            await page.waitForFunction(() => window.zvPage.state.status === 0);
            await page.waitForFunction(() => document.querySelectorAll("#stored a").length === 2);
            for (const name of ["game.img", "game.img.SAVEDATA.ZV.bak"])
                assert.ok((await b.linkBytes(page, name)).equals(fs.readFileSync(path.join(native, name))),
                    `the download of ${name} holds the terminal program's bytes`);
            // The same image again opens the folder picked, as it is now.
            await page.click("#open-again");
            await b.settle(page, 1);
            const again = b.referenceRun(copyFolder(native), "Esc", ["game.img", "/COPY"]);
            const first = await b.canvasFrame(page, "visible");
            assert.equal(b.firstDifference(first.dots, again.frames[0].visible), null);
            assert.equal(await page.$eval("#folders", f => f.hidden), true);
            // An export of the folder picked, as `zvedit export IMAGE PATH` writes it.
            await page.click("#export-go");
            await page.waitForFunction(() => [...document.querySelectorAll("#stored a")].some(a => a.download.endsWith(".csv")));
            const out = path.join(b.scratchDir(), "out.csv");
            const run = spawnSync(b.tool("zvedit"), ["export", "game.img", "/COPY", "--slot", "0", "--table", "generals", "-o", out], { cwd: native });
            assert.equal(run.status, 0, run.stderr.toString());
            assert.ok((await b.linkBytes(page, "slot0-generals.csv")).equals(fs.readFileSync(out)));
            assert.deepEqual(errors, []);
            await page.close();
        });

        test("a store with its downloads, the end, and the same files again", async () => {
            const demo = b.demoFolder();
            const native = copyFolder(demo);
            const script = "0 3 Return S-Right Esc Esc Esc y Esc";
            const reference = b.referenceRun(native, script);
            assert.equal(reference.status, 0);
            const { page, errors } = await openPage();
            await b.giveFiles(page, demoPaths(demo));
            await b.settle(page, 1);
            await typeScript(page, script.replace(/ Esc$/, ""), 1);
            await b.pressKey(page, b.parseScript("Esc")[0]);
            await page.waitForFunction(() => window.zvPage.state.status === 0);
            await page.waitForSelector("#end:not([hidden])");
            await page.waitForFunction(() => document.querySelectorAll("#stored a").length === 2);
            const shown = await page.evaluate(() => ({ view: document.body.dataset.view,
                end: document.getElementById("end").textContent,
                links: [...document.querySelectorAll("#stored a")].map(a => [a.download, a.textContent]),
                focus: document.activeElement.id }));
            assert.equal(shown.view, "end");
            assert.match(shown.end, /The editor has ended/);
            assert.equal(shown.focus, "open-again");
            const backup = shown.links.find(([name]) => name === "SAVEDATA.ZV.bak");
            assert.match(backup[1], /as it was before this session's first store, to keep/);
            for (const name of ["SAVEDATA.ZV", "SAVEDATA.ZV.bak"])
                assert.ok((await b.linkBytes(page, name)).equals(fs.readFileSync(path.join(native, name))),
                    `the download of ${name} holds the terminal program's bytes`);
            // Again on the stored files: the slot menu as the program shows it for them.
            const again = b.referenceRun(copyFolder(native), "Esc");
            await page.click("#open-again");
            await b.settle(page, 1);
            const frame = await b.canvasFrame(page, "visible");
            assert.equal(b.firstDifference(frame.dots, again.frames[0].visible), null);
            assert.equal(await page.evaluate(() => document.body.dataset.view), "run");
            await b.pressKey(page, b.parseScript("Esc")[0]);
            await page.waitForSelector("#end:not([hidden])");
            await page.click("#open-other");
            assert.equal(await page.evaluate(() => document.body.dataset.view), "start");
            assert.deepEqual(errors, []);
            await page.close();
        });

        test("a journal given with the files and settled by the program: the store still written back", async () => {
            const demo = b.demoFolder();
            fs.writeFileSync(path.join(demo, "SAVEDATA.ZV.journal"), "no journal of this editor");
            const native = copyFolder(demo);
            const script = "0 3 Return S-Right Esc Esc Esc y";
            const reference = b.referenceRun(native, script);
            assert.ok(!fs.existsSync(path.join(native, "SAVEDATA.ZV.journal")), "the program removes it");
            const { page, errors } = await openPage();
            await b.giveFiles(page, [...demoPaths(demo), path.join(demo, "SAVEDATA.ZV.journal")]);
            await b.settle(page, 1);
            await typeScript(page, script, 1);
            await page.waitForFunction(() => window.zvPage.state.writes === 1);
            await page.waitForFunction(() => document.querySelectorAll("#stored a").length === 2);
            assert.ok((await b.linkBytes(page, "SAVEDATA.ZV")).equals(fs.readFileSync(path.join(native, "SAVEDATA.ZV"))));
            assert.match(await page.$eval("#stored .removed", p => p.textContent), /removed SAVEDATA\.ZV\.journal/);
            assert.equal(reference.frames.length > 0, true);
            assert.deepEqual(errors, []);
            await page.close();
        });

        test("errors look like errors and keep the terminal's line", async () => {
            const demo = b.demoFolder();
            const folder = b.scratchDir();
            fs.copyFileSync(path.join(demo, "FONT.ZV"), path.join(folder, "FONT.ZV"));
            fs.writeFileSync(path.join(folder, "SAVEDATA.ZV"), Buffer.alloc(1000, 7));
            const reference = b.referenceRun(copyFolder(folder), "Esc");
            const { page, errors } = await openPage();
            await b.giveFiles(page, ["SAVEDATA.ZV", "FONT.ZV"].map(n => path.join(folder, n)));
            await page.waitForSelector("#end:not([hidden])");
            const shown = await page.evaluate(() => [...document.querySelectorAll("#messages p")].map(p =>
                ({ text: p.textContent, failed: p.classList.contains("failed"), colour: getComputedStyle(p).color })));
            assert.deepEqual(shown.map(p => p.text), reference.lines);
            assert.ok(shown.every(p => p.failed && p.colour !== "rgb(221, 221, 221)"), JSON.stringify(shown));
            assert.deepEqual(errors, []);
            await page.close();
        });
    });
}
