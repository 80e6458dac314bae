// The page in a real browser (Debian's chromium): it must draw every frame dot for dot as the
// window's renderer does, store the bytes the terminal program stores for the same keys, and
// refuse what the terminal program refuses with the same line.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import * as b from "./browser.mjs";

let server;
let browser;

before(async () => {
    server = await b.servePage();
    browser = await b.launch();
});
after(async () => {
    await browser?.close();
    server?.close();
});

async function openPage(url = server.url) {
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", e => errors.push(e.message));
    const requests = [];
    page.on("request", r => requests.push(r.url()));
    await page.goto(url, { waitUntil: "load" });
    return { page, errors, requests };
}

function copyFolder(from) {
    const to = b.scratchDir();
    fs.cpSync(from, to, { recursive: true });
    return to;
}

// Compare the canvas with the reference frame in both blink phases (the one the page shows,
// then the other where the frame has blinking cells or the cursor).
async function expectFrame(page, reference, what) {
    const shown = await b.canvasFrame(page);
    assert.equal(shown.width, b.DOTS_W);
    assert.equal(shown.height, b.DOTS_H);
    let diff = b.firstDifference(shown.dots, reference[shown.phase]);
    assert.equal(diff, null, `${what} (${shown.phase} phase): first different dot ${JSON.stringify(diff)}`);
    if (b.firstDifference(reference.visible, reference.hidden) === null) return;
    const other = shown.phase === "visible" ? "hidden" : "visible";
    const again = await b.canvasFrame(page, other);
    assert.equal(again.phase, other);
    diff = b.firstDifference(again.dots, reference[other]);
    assert.equal(diff, null, `${what} (${other} phase): first different dot ${JSON.stringify(diff)}`);
}

// Steps of a session: keys typed on the keyboard, or tapped on the page's key row (latches
// first, then the key), with the key script the native program gets for the same keys.
const SESSION = [
    { keys: "0 3" },                           // slot 0, the general list
    { keys: "Down*2 RollUp RollDown" },        // list moves
    { keys: "Return" },                        // the edit screen
    { keys: "S-Right Right Left C-Right CS-Left G-Right" },
    { tap: ["GRPH", "SHIFT", "RIGHT"], keys: "GS-Right" },
    { keys: "Down*10 Right Space Esc" },       // the formations picker
    { tap: ["ESC"], keys: "Esc" },             // back to the list, then the menu
    { keys: "Esc 4 Down Return" },             // the item editor
    { tap: ["DOWN", "DOWN"], keys: "Down*2" },
    { keys: "Return Esc Esc" },                // an owner chosen; the store prompt
    { tap: ["y"], keys: "y" },                 // stored
    { keys: "Esc" },                           // the program ends
];

async function tap(page, name) {
    const selector = /^[a-z0-9]$/.test(name) ? `#keyrow [data-char="${name}"]`
        : ["SHIFT", "CTRL", "GRPH"].includes(name) ? `#keyrow [data-latch="${name}"]`
        : `#keyrow [data-key="${name}"]`;
    await page.click(selector);
}

test("a session draws every frame as the window does and stores what the terminal stores", async () => {
    const demo = b.demoFolder();
    const native = copyFolder(demo);
    const script = SESSION.map(s => s.keys).join(" ");
    const reference = b.referenceRun(native, script);
    assert.equal(reference.status, 0, reference.stdout);

    const { page, errors, requests } = await openPage();
    const downloads = b.scratchDir();
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

    await b.giveFiles(page, [path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV")]);
    // With a keyboard the key row is folded away, one click to open.
    assert.equal(await page.$eval("#keyrow", e => e.offsetParent === null), true, "the keys start folded");
    await page.click("#keys-toggle");
    assert.equal(await page.$eval("#keys-toggle", e => e.getAttribute("aria-expanded")), "true");
    let frame = 0;
    await b.settle(page, 1);
    await expectFrame(page, reference.frames[0], "the first frame");
    for (const step of SESSION) {
        const presses = step.tap ? null : b.parseScript(step.keys);
        const count = step.tap ? b.parseScript(step.keys).length : presses.length;
        if (step.tap) {
            for (const name of step.tap) await tap(page, name);
        }
        for (let i = 0; i < count; ++i) {
            if (presses) await b.pressKey(page, presses[i]);
            frame += 1;
            await b.settle(page, frame + (frame < reference.frames.length ? 1 : 0));
            if (frame < reference.frames.length)
                await expectFrame(page, reference.frames[frame], `frame ${frame} (after ${step.keys})`);
        }
    }
    const state = await page.evaluate(() => window.zvPage.state);
    assert.equal(state.frames, reference.frames.length, "as many frames as the native program showed");
    assert.equal(state.status, 0);
    assert.equal(state.writes, 1);

    // The stored save, and the backup the program wrote beside it before the store: the same
    // bytes as the terminal program's.
    const written = fs.readdirSync(native).filter(n => n !== "FONT.ZV").sort();
    assert.deepEqual(written, ["SAVEDATA.ZV", "SAVEDATA.ZV.bak"]);
    const offered = await page.evaluate(() => [...document.querySelectorAll("#stored a")].map(a => a.download).sort());
    assert.deepEqual(offered, written);
    for (const name of written) {
        await page.click(`#stored a[download='${name}']`);
        const file = path.join(downloads, name);
        for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise(r => setTimeout(r, 50));
        assert.ok(fs.readFileSync(file).equals(fs.readFileSync(path.join(native, name))),
            `the download of ${name} holds the terminal program's bytes`);
    }
    assert.notDeepEqual(fs.readFileSync(path.join(native, "SAVEDATA.ZV")),
        fs.readFileSync(path.join(demo, "SAVEDATA.ZV")), "the session changes the save");
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter(u => !u.startsWith(server.url.replace("index.html", ""))
        && !u.startsWith("blob:") && !u.startsWith("data:")), [], "nothing but the page is fetched");
    await page.close();
});

// Files of the origin's private file system stand in for picked ones: the same kind of handle.
// The page's writes into them are counted.
async function openPrivateFiles(page, files) {
    await page.evaluate(async files => {
        const root = await navigator.storage.getDirectory();
        const handles = [];
        for (const [name, text] of Object.entries(files)) {
            const h = await root.getFileHandle(name, { create: true });
            const w = await h.createWritable();
            await w.write(Uint8Array.from(atob(text), c => c.charCodeAt(0)));
            await w.close();
            handles.push(h);
        }
        window.zvWrites = [];
        const write = FileSystemWritableFileStream.prototype.write;
        FileSystemWritableFileStream.prototype.write = function (chunk) {
            if (chunk.type === "write") window.zvWrites.push({ position: chunk.position, size: chunk.data.byteLength });
            return write.call(this, chunk);
        };
        await window.zvPage.openHandles(handles);
    }, files);
}

async function readPrivateFile(page, name) {
    return Buffer.from(await page.evaluate(async name => {
        const root = await navigator.storage.getDirectory();
        const bytes = new Uint8Array(await (await (await root.getFileHandle(name)).getFile()).arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
        return btoa(text);
    }, name), "base64");
}

// Another writer changes the save after the page read it (an emulator writing its copy back).
const OTHER_WRITER_BYTE = 5;

const IN_PLACE = [
    { what: "only the bytes that changed are written into the picked file", otherWriter: false },
    { what: "a file changed by another writer meanwhile is left alone; a download is offered", otherWriter: true },
];

for (const c of IN_PLACE) {
    test(`write back in place: ${c.what}`, async () => {
        const demo = b.demoFolder();
        const native = copyFolder(demo);
        const script = "0 3 Return S-Right Esc Esc Esc y Esc";
        const reference = b.referenceRun(native, script);
        assert.equal(reference.status, 0, reference.stdout);
        const { page, errors } = await openPage();
        const before = fs.readFileSync(path.join(demo, "SAVEDATA.ZV"));
        await openPrivateFiles(page, { "SAVEDATA.ZV": before.toString("base64"),
            "FONT.ZV": fs.readFileSync(path.join(demo, "FONT.ZV")).toString("base64") });
        const other = Buffer.from(before);
        other[0] ^= OTHER_WRITER_BYTE;
        if (c.otherWriter) {
            await page.evaluate(async text => {
                const root = await navigator.storage.getDirectory();
                const w = await (await root.getFileHandle("SAVEDATA.ZV")).createWritable();
                await w.write(Uint8Array.from(atob(text), ch => ch.charCodeAt(0)));
                await w.close();
                window.zvWrites = [];
            }, other.toString("base64"));
        }
        let frames = 1;
        await b.settle(page, frames);
        for (const k of b.parseScript(script)) {
            await b.pressKey(page, k);
            frames = Math.min(frames + 1, reference.frames.length);
            await b.settle(page, frames);
        }
        await page.waitForFunction(() => window.zvPage.state.writes === 1);
        await page.waitForFunction(() => document.querySelector("#notes p") !== null);
        const stored = await readPrivateFile(page, "SAVEDATA.ZV");
        const shown = await page.evaluate(() => ({ writes: window.zvWrites,
            links: [...document.querySelectorAll("#stored a")].map(a => a.download),
            note: document.querySelector("#notes p").className }));
        const expected = fs.readFileSync(path.join(native, "SAVEDATA.ZV"));
        if (c.otherWriter) {
            assert.ok(stored.equals(other), "the other writer's bytes are kept");
            assert.deepEqual(shown.writes, []);
            assert.deepEqual(shown.links.sort(), ["SAVEDATA.ZV", "SAVEDATA.ZV.bak"]);
            assert.equal(shown.note, "error");
        } else {
            assert.ok(stored.equals(expected), "the file holds the bytes the terminal program stored");
            assert.deepEqual(shown.links, ["SAVEDATA.ZV.bak"], "only the backup offered when the save was written in place");
            let changed = 0;
            for (let i = 0; i < before.length; ++i) if (before[i] !== expected[i]) ++changed;
            assert.ok(changed > 0);
            assert.equal(shown.writes.reduce((n, w) => n + w.size, 0), changed, "only the changed bytes are written");
            assert.equal(shown.note, "note");
        }
        assert.deepEqual(errors, []);
        await page.close();
    });
}

// Two stores in one session: each written into the picked file, the second from what the first
// left, with only its own changed bytes.
test("write back in place: a second store of the session is written too", async () => {
    const demo = b.demoFolder();
    const FIRST = "0 3 Return S-Right Esc Esc Esc y";
    const SECOND = "0 3 Return Right Right Esc Esc Esc y";
    const afterFirst = copyFolder(demo);
    b.referenceRun(afterFirst, FIRST);
    const native = copyFolder(demo);
    const reference = b.referenceRun(native, `${FIRST} ${SECOND} Esc`);
    assert.equal(reference.status, 0, reference.stdout);
    const { page, errors } = await openPage();
    const before = fs.readFileSync(path.join(demo, "SAVEDATA.ZV"));
    await openPrivateFiles(page, { "SAVEDATA.ZV": before.toString("base64"),
        "FONT.ZV": fs.readFileSync(path.join(demo, "FONT.ZV")).toString("base64") });
    let frames = 1;
    await b.settle(page, frames);
    for (const k of b.parseScript(`${FIRST} ${SECOND}`)) {
        await b.pressKey(page, k);
        await b.settle(page, ++frames);
    }
    await page.waitForFunction(() => window.zvPage.state.writes === 2);
    await page.evaluate(() => new Promise(r => setTimeout(r, 200)));
    const first = fs.readFileSync(path.join(afterFirst, "SAVEDATA.ZV"));
    const expected = fs.readFileSync(path.join(native, "SAVEDATA.ZV"));
    assert.ok(!first.equals(expected) && !first.equals(before), "each store changes the save");
    assert.ok((await readPrivateFile(page, "SAVEDATA.ZV")).equals(expected), "the file holds both stores");
    const differing = (x, y) => x.reduce((n, v, i) => n + (v !== y[i] ? 1 : 0), 0);
    const written = await page.evaluate(() => window.zvWrites.reduce((n, w) => n + w.size, 0));
    assert.equal(written, differing(before, first) + differing(first, expected), "only each store's changed bytes");
    assert.deepEqual(errors, []);
    await page.close();
});

// Files the program refuses at start: the page shows the terminal program's line for them,
// offers nothing to download and writes nothing.
const REFUSED = [
    { what: "no save among the files", files: { "FONT.ZV": "font", "notes.txt": Buffer.from("not a save\n") } },
    { what: "a save that is too short", files: { "SAVEDATA.ZV": Buffer.alloc(1000, 7), "FONT.ZV": "font" } },
    { what: "no font among the files", files: { "SAVEDATA.ZV": "save" } },
    { what: "a save of no bytes", files: { "SAVEDATA.ZV": Buffer.alloc(0), "FONT.ZV": "font" } },
];

for (const c of REFUSED) {
    test(`start-up refused: ${c.what}`, async () => {
        const demo = b.demoFolder();
        const folder = b.scratchDir();
        for (const [name, content] of Object.entries(c.files)) {
            const bytes = content === "font" ? fs.readFileSync(path.join(demo, "FONT.ZV"))
                : content === "save" ? fs.readFileSync(path.join(demo, "SAVEDATA.ZV")) : content;
            fs.writeFileSync(path.join(folder, name), bytes);
        }
        const native = copyFolder(folder);
        const reference = b.referenceRun(native, "Esc");
        assert.equal(reference.status, 1);
        // The terminal's own line; the advice in plain words after it speaks of folders and
        // commands, which the page tells in its own words.
        const lines = reference.lines.slice(0, 1);
        assert.ok(reference.lines.length <= 2, reference.stdout);

        const { page, errors } = await openPage();
        await b.giveFiles(page, fs.readdirSync(folder).map(n => path.join(folder, n)));
        await page.waitForFunction(() => window.zvPage.state.status !== null);
        const shown = await page.evaluate(() => ({
            lines: [...document.querySelectorAll("#messages p.program")].map(p => p.textContent),
            links: document.querySelectorAll("#stored a").length,
            state: window.zvPage.state,
        }));
        assert.deepEqual(shown.lines, lines);
        assert.equal(shown.state.status, 1);
        assert.equal(shown.state.writes, 0);
        assert.equal(shown.links, 0);
        assert.deepEqual(errors, []);
        await page.close();
    });
}

test("two files of the same name are refused, nothing run or written", async () => {
    const demo = b.demoFolder();
    const { page, errors } = await openPage();
    const save = fs.readFileSync(path.join(demo, "SAVEDATA.ZV")).toString("base64");
    const shown = await page.evaluate(async save => {
        const root = await navigator.storage.getDirectory();
        const handles = [];
        for (const folder of ["first", "second"]) {
            const dir = await root.getDirectoryHandle(folder, { create: true });
            const h = await dir.getFileHandle("SAVEDATA.ZV", { create: true });
            const w = await h.createWritable();
            await w.write(Uint8Array.from(atob(save), c => c.charCodeAt(0)));
            await w.close();
            handles.push(h);
        }
        await window.zvPage.openHandles(handles);
        return { note: document.querySelector("#notes p.error")?.textContent, state: window.zvPage.state };
    }, save);
    assert.match(shown.note, /Two of the files are named SAVEDATA\.ZV/);
    assert.equal(shown.state.running, false);
    assert.equal(shown.state.frames, 0);
    assert.deepEqual(errors, []);
    await page.close();
});

test("the page runs from file:// with nothing fetched", async () => {
    const demo = b.demoFolder();
    const reference = b.referenceRun(copyFolder(demo), "Down");
    const { page, errors, requests } = await openPage(pathToFileURL(path.join(b.PAGE_DIR, "index.html")).href);
    await b.giveFiles(page, [path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV")]);
    await b.settle(page, 1);
    await expectFrame(page, reference.frames[0], "the first frame from file://");
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter(u => !u.startsWith("file:") && !u.startsWith("data:")), []);
    await page.close();
});

// The other ways of giving the files: a drop of both, a drop of their folder, the folder
// picker. A folder's own files are taken, none of a folder inside it (a decoy save there).
async function dropPaths(page, paths) {
    const cdp = await page.createCDPSession();
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"])
        await cdp.send("Input.dispatchDragEvent", { type, x: 300, y: 600, data });
}

const WAYS = [
    { what: "a drop of both files", give: (page, dir) => dropPaths(page, ["SAVEDATA.ZV", "FONT.ZV"].map(n => path.join(dir, n))) },
    { what: "a drop of their folder", give: (page, dir) => dropPaths(page, [dir]) },
    { what: "the folder picker", give: async (page, dir) => (await page.$("#folder-input")).uploadFile(dir) },
];

for (const way of WAYS) {
    test(`files given by ${way.what}`, async () => {
        const demo = b.demoFolder();
        fs.mkdirSync(path.join(demo, "inner"));
        fs.writeFileSync(path.join(demo, "inner", "SAVEDATA.ZV"), "a decoy");
        const reference = b.referenceRun(copyFolder(demo), "Down");
        const { page, errors } = await openPage();
        await way.give(page, demo);
        await b.settle(page, 1);
        await expectFrame(page, reference.frames[0], "the first frame");
        await b.pressKey(page, b.parseScript("Down")[0]);
        await b.settle(page, 2);
        await expectFrame(page, reference.frames[1], "the frame after a key");
        assert.deepEqual(errors, []);
        await page.close();
    });
}

// A disk image given alone is the place of the two files, as `zvedit IMAGE` takes it: a FAT12
// floppy made by mtools with the demo files in a folder.
function floppyWithDemoFiles() {
    const demo = b.demoFolder();
    const dir = b.scratchDir();
    const image = path.join(dir, "game.img");
    fs.writeFileSync(image, Buffer.alloc(1440 * 1024));
    execFileSync("mformat", ["-i", image, "-f", "1440", "::"]);
    execFileSync("mmd", ["-i", image, "::/ZORVAN"]);
    execFileSync("mcopy", ["-i", image, path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV"), "::/ZORVAN/"]);
    return { dir, image };
}

const haveMtools = spawnSync("mformat", ["--version"]).status === 0;

test("a disk image given alone: every frame as the window draws it, the store as the terminal's", { skip: !haveMtools && "mtools is not installed" }, async () => {
    const { dir, image } = floppyWithDemoFiles();
    const native = copyFolder(dir);
    const script = "0 3 Return S-Right Esc Esc Esc y Esc";
    const reference = b.referenceRun(native, script, ["game.img"]);
    assert.equal(reference.status, 0, reference.stdout);
    const { page, errors } = await openPage();
    const downloads = b.scratchDir();
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await b.giveFiles(page, [image]);
    await b.settle(page, 1);
    await expectFrame(page, reference.frames[0], "the first frame");
    const keys = b.parseScript(script);
    for (let i = 0; i < keys.length; ++i) {
        await b.pressKey(page, keys[i]);
        const frame = Math.min(i + 1, reference.frames.length - 1);
        await b.settle(page, frame + 1);
        if (i + 1 < reference.frames.length) await expectFrame(page, reference.frames[i + 1], `frame ${i + 1}`);
    }
    await page.waitForFunction(() => window.zvPage.state.status !== null && window.zvPage.state.writes === 1);
    const written = fs.readdirSync(native).sort();
    assert.deepEqual(written, ["game.img", "game.img.SAVEDATA.ZV.bak"]);
    for (const name of written) {
        await page.click(`#stored a[download='${name}']`);
        const file = path.join(downloads, name);
        for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise(r => setTimeout(r, 50));
        assert.ok(fs.readFileSync(file).equals(fs.readFileSync(path.join(native, name))),
            `the download of ${name} holds the terminal program's bytes`);
    }
    assert.notDeepEqual(fs.readFileSync(path.join(native, "game.img")), fs.readFileSync(image));
    assert.deepEqual(errors, []);
    await page.close();
});

// Images the program refuses: the terminal program's line for `zvedit IMAGE`, nothing written.
const DAMAGED = [
    { what: "an image cut short", name: "game.img", bytes: image => fs.readFileSync(image).subarray(0, 400000) },
    { what: "a file that is no disk image", name: "game.hdi", bytes: () => Buffer.alloc(5000, 0x5A) },
];

for (const c of DAMAGED) {
    test(`start-up refused: ${c.what}`, { skip: !haveMtools && "mtools is not installed" }, async () => {
        const { image } = floppyWithDemoFiles();
        const dir = b.scratchDir();
        fs.writeFileSync(path.join(dir, c.name), c.bytes(image));
        const native = copyFolder(dir);
        const reference = b.referenceRun(native, "Esc", [c.name]);
        assert.equal(reference.status, 1);
        assert.equal(reference.lines.length, 1, reference.stdout);
        assert.deepEqual(fs.readdirSync(native), [c.name]);
        const { page, errors } = await openPage();
        await b.giveFiles(page, [path.join(dir, c.name)]);
        await page.waitForFunction(() => window.zvPage.state.status !== null);
        const shown = await page.evaluate(() => ({
            lines: [...document.querySelectorAll("#messages p.program")].map(p => p.textContent),
            links: document.querySelectorAll("#stored a").length, state: window.zvPage.state }));
        assert.deepEqual(shown.lines, reference.lines);
        assert.equal(shown.state.status, 1);
        assert.equal(shown.state.writes, 0);
        assert.equal(shown.links, 0);
        assert.deepEqual(errors, []);
        await page.close();
    });
}
