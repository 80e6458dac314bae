// The page as a player gets it: zvedit-web-VERSION.zip (ZV_WEB_ZIP) unzipped into a scratch
// folder and opened from file:// in Debian's chromium: the demo save opens, a session stores,
// and the download holds the terminal program's bytes for the same keys; nothing is fetched
// from anywhere. Served from the same folder by a static server, it opens the demo too. Run: ZV_WEB_ZIP=ZIP ZV_BUILD=NATIVE-BUILD node --test tests/bundle.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

const zip = process.env.ZV_WEB_ZIP;
const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), "zvbundle-"));
const SESSION = "0 3 Return Right Right Esc Esc Esc y Esc"; // a general's war up two, stored

let b;
let browser;

before(async () => {
    assert.ok(zip && fs.existsSync(zip), "ZV_WEB_ZIP names the bundle");
    execFileSync("unzip", ["-q", zip, "-d", unpacked]);
    const folders = fs.readdirSync(unpacked);
    assert.equal(folders.length, 1, "the bundle holds one folder");
    process.env.ZV_WEB_DIR = path.join(unpacked, folders[0]);
    b = await import("./browser.mjs");
    browser = await b.launch();
});
after(async () => {
    await browser?.close();
    fs.rmSync(unpacked, { recursive: true, force: true });
});

test("the bundle holds the page and its glyphs' licence", () => {
    const files = fs.readdirSync(b.PAGE_DIR);
    for (const name of ["index.html", "engine.js", "zvedit.js", "zvedit.wasm", "zvedit-wasm.js",
        "zvcommands.js", "zvcommands.wasm", "zvcommands-wasm.js", "sw.js", "UNIFONT-LICENSE.txt"])
        assert.ok(files.includes(name), `${name} is in the bundle`);
    assert.match(fs.readFileSync(path.join(b.PAGE_DIR, "UNIFONT-LICENSE.txt"), "utf8"),
        /GNU GENERAL PUBLIC LICENSE/);
});

test("unzipped, the page runs from file:// and its store downloads the terminal's bytes", async () => {
    const demo = b.demoFolder();
    const native = b.scratchDir();
    fs.cpSync(demo, native, { recursive: true });
    const reference = b.referenceRun(native, SESSION);
    assert.equal(reference.status, 0, reference.stdout);

    const page = await browser.newPage();
    const errors = [];
    const requests = [];
    page.on("pageerror", e => errors.push(e.message));
    page.on("request", r => requests.push(r.url()));
    const downloads = b.scratchDir();
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.goto(pathToFileURL(path.join(b.PAGE_DIR, "index.html")).href, { waitUntil: "load" });

    await b.giveFiles(page, [path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV")]);
    await b.settle(page, 1);
    const first = await b.canvasFrame(page);
    assert.equal(b.firstDifference(first.dots, reference.frames[0][first.phase]), null,
        "the first frame is the window's");
    const keys = b.parseScript(SESSION);
    for (let i = 0; i < keys.length; ++i) {
        await b.pressKey(page, keys[i]);
        await b.settle(page, Math.min(i + 2, reference.frames.length));
    }
    const state = await page.evaluate(() => window.zvPage.state);
    assert.equal(state.status, 0);
    assert.equal(state.writes, 1, "one store");

    await page.click("#stored a[download='SAVEDATA.ZV']");
    const file = path.join(downloads, "SAVEDATA.ZV");
    for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise(r => setTimeout(r, 50));
    const stored = fs.readFileSync(path.join(native, "SAVEDATA.ZV"));
    assert.ok(!stored.equals(fs.readFileSync(path.join(demo, "SAVEDATA.ZV"))), "the session changes the save");
    assert.ok(fs.readFileSync(file).equals(stored), "the download holds the terminal program's bytes");
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter(u => !u.startsWith("file:") && !u.startsWith("data:")
        && !u.startsWith("blob:")), [], "nothing is fetched");
    await page.close();
});

test("unzipped, the page runs from a static server", async () => {
    const demo = b.demoFolder();
    const native = b.scratchDir();
    fs.cpSync(demo, native, { recursive: true });
    const reference = b.referenceRun(native, "Esc");
    const server = await b.servePage();
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", e => errors.push(e.message));
    try {
        await page.goto(server.url, { waitUntil: "load" });
        await b.giveFiles(page, [path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV")]);
        await b.settle(page, 1);
        const first = await b.canvasFrame(page);
        assert.equal(b.firstDifference(first.dots, reference.frames[0][first.phase]), null,
            "the first frame is the window's");
        assert.deepEqual(errors, []);
    } finally {
        await page.close();
        server.close();
    }
});
