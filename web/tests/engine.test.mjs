// The page's engine (engine.js) in Debian's chromium: the program streamed from its own file
// over http and taken from its script from file:// or when the fetch fails; the demo save with
// zvgen's bytes; export, import and diff with the command line's bytes, statuses and lines; the
// screen's text.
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

// A page of its own context when the program's fetch is to fail: no service worker of an
// earlier page answers for the network there.
async function openPage(url = server.url, { blockWasm = false } = {}) {
    const context = blockWasm ? await browser.createBrowserContext() : browser.defaultBrowserContext();
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", e => errors.push(e.message));
    const requests = [];
    page.on("request", r => requests.push(r.url()));
    if (blockWasm) {
        await page.setBypassServiceWorker(true); // its kept copy would answer in the network's place
        await page.setRequestInterception(true);
        page.on("request", r => (r.url().endsWith(".wasm") ? r.abort() : r.continue()));
    }
    await page.goto(url, { waitUntil: "load" });
    return { page, errors, requests };
}

const FILE_NAMES = ["SAVEDATA.ZV", "FONT.ZV"];

// A folder's files as the page holds them, for page.evaluate.
function filesOf(folder, names = FILE_NAMES) {
    return names.map(name => ({ name, base64: fs.readFileSync(path.join(folder, name)).toString("base64") }));
}

// The engine's helper `fn` called in the page with the places given as files, its byte results
// brought back as Buffers.
async function inPage(page, fn, places, options) {
    const got = await page.evaluate(async (fn, places, options) => {
        const decode = f => ({ name: f.name, bytes: Uint8Array.from(atob(f.base64), c => c.charCodeAt(0)) });
        const encode = bytes => {
            let text = "";
            for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
            return btoa(text);
        };
        if (options && options.base64) options = { ...options, bytes: decode(options).bytes };
        const r = await window.ZvEngine[fn](...places.map(p => p.map(decode)), options);
        const out = { ...r };
        if (r.bytes) out.bytes = encode(r.bytes);
        if (r.changed) out.changed = Object.fromEntries(Object.entries(r.changed).map(([k, v]) => [k, encode(v)]));
        return out;
    }, fn, places, options);
    if (got.bytes !== undefined) got.bytes = Buffer.from(got.bytes, "base64");
    if (got.changed) got.changed = Object.fromEntries(Object.entries(got.changed).map(([k, v]) => [k, Buffer.from(v, "base64")]));
    return got;
}

// The terminal program's command line, run in `folder`.
function native(folder, args) {
    const r = spawnSync(b.tool("zvedit"), args, { cwd: folder });
    return { status: r.status, out: r.stdout, err: r.stderr.toString("utf8") };
}

function copyFolder(from) {
    const to = b.scratchDir();
    fs.cpSync(from, to, { recursive: true });
    return to;
}

test("over http the program streams from zvedit.wasm and its script is not fetched", async () => {
    const { page, errors, requests } = await openPage();
    assert.equal(await page.evaluate(() => window.ZvEngine.loadedFrom("zvedit")), "stream");
    assert.ok(requests.some(u => u.endsWith("/zvedit.wasm")));
    assert.ok(!requests.some(u => u.endsWith("-wasm.js")), requests.join("\n"));
    assert.ok(!requests.some(u => u.includes("zvcommands")), "the command line is loaded only when asked for");
    assert.deepEqual(errors, []);
    await page.close();
});

test("from file:// and where zvedit.wasm cannot be fetched, its script stands in", async () => {
    const demo = b.demoFolder();
    const reference = b.referenceRun(copyFolder(demo), "");
    for (const [what, url, options] of [
        ["file://", pathToFileURL(path.join(b.PAGE_DIR, "index.html")).href, {}],
        ["a failed fetch", server.url, { blockWasm: true }],
    ]) {
        const { page, errors } = await openPage(url, options);
        assert.equal(await page.evaluate(() => window.ZvEngine.loadedFrom("zvedit")), "script", what);
        await b.giveFiles(page, FILE_NAMES.map(n => path.join(demo, n)));
        await b.settle(page, 1);
        const shown = await b.canvasFrame(page, "visible");
        assert.equal(b.firstDifference(shown.dots, reference.frames[0].visible), null, what);
        // The command line beside it comes the same way.
        const r = await inPage(page, "exportSlot", [filesOf(demo)], { slot: 0, format: "json" });
        assert.equal(r.status, 0, `${what}: ${r.err}`);
        assert.deepEqual(errors, [], what);
        await page.close();
    }
});

test("the demo save has the bytes zvgen writes", async () => {
    const dir = b.scratchDir();
    execFileSync(b.tool("zvgen"), ["demo"], { cwd: dir, stdio: "ignore" });
    const { page } = await openPage();
    const files = await page.evaluate(async () => (await window.ZvEngine.demoFiles())
        .map(f => ({ name: f.name, bytes: [...f.bytes].join(",") })));
    assert.deepEqual(files.map(f => f.name), FILE_NAMES);
    for (const f of files) {
        const want = fs.readFileSync(path.join(dir, "demo", f.name));
        const got = Buffer.from(f.bytes.split(",").map(Number));
        assert.equal(got.length, want.length, f.name);
        assert.ok(got.equals(want), `${f.name} differs from zvgen's`);
    }
    await page.close();
});

// Exports as the command line's: every table as CSV, the slot as JSON, and the refusals.
const EXPORTS = [
    ...["cities", "rulers", "generals", "items"].map(table => ({ slot: 0, format: "csv", table })),
    { slot: 0, format: "json" },
    { slot: 9, format: "json" },
    { slot: 2, format: "json" },                // never saved: refused, with its line
    { slot: 0, format: "csv" },                 // CSV without a table: refused
    { slot: 12, format: "json" },               // no such slot
];

test("export: the command line's bytes, statuses and lines", async () => {
    const demo = b.demoFolder();
    const { page } = await openPage();
    for (const e of EXPORTS) {
        const what = JSON.stringify(e);
        const args = ["export", "--slot", String(e.slot), "--format", e.format, "-o", "out.export"];
        if (e.table) args.push("--table", e.table);
        const dir = copyFolder(demo);
        const want = native(dir, args);
        const got = await inPage(page, "exportSlot", [filesOf(demo)], e);
        assert.equal(got.status, want.status, what);
        assert.equal(got.err, want.err, what);
        const file = path.join(dir, "out.export");
        if (want.status === 0) assert.ok(got.bytes.equals(fs.readFileSync(file)), `${what}: other bytes`);
        else assert.equal(got.bytes.length, 0, what);
    }
    await page.close();
});

// An import's file: slot 0's cities with one value changed by `edit` of its first record.
function citiesWith(demo, edit) {
    const dir = copyFolder(demo);
    execFileSync(b.tool("zvedit"), ["export", "--slot", "0", "--table", "cities", "-o", "c.csv"], { cwd: dir });
    const lines = fs.readFileSync(path.join(dir, "c.csv"), "utf8").split("\n");
    lines[1] = edit(lines[1].split(",")).join(",");
    return Buffer.from(lines.join("\n"), "utf8");
}

const SUPPORT = 7; // the support column of the cities' CSV
const IMPORTS = [
    { what: "one value changed", name: "cities.csv", bytes: demo => citiesWith(demo, f => { f[SUPPORT] = String(Number(f[SUPPORT]) + 1); return f; }) },
    { what: "a value the screens could not give", name: "cities.csv", bytes: demo => citiesWith(demo, f => { f[SUPPORT] = "999"; return f; }) },
    { what: "nothing changed", name: "cities.csv", bytes: demo => citiesWith(demo, f => f) },
    { what: "not JSON", name: "slot.json", bytes: () => Buffer.from("{\"cities\": [1, 2", "utf8") },
    { what: "not UTF-8", name: "cities.csv", bytes: () => Buffer.from([0xEF, 0xBB, 0xBF, 0x6E, 0xFF, 0x0A]) },
];

test("import: the command line's summary or problems, and the same stored bytes and backup", async () => {
    const demo = b.demoFolder();
    const { page } = await openPage();
    for (const c of IMPORTS) {
        const bytes = c.bytes(demo);
        const dir = copyFolder(demo);
        const input = path.join(b.scratchDir(), c.name);
        fs.writeFileSync(input, bytes);
        const want = native(dir, ["import", "--slot", "0", input]);
        const got = await inPage(page, "importFile", [filesOf(demo)],
            { slot: 0, name: c.name, base64: bytes.toString("base64") });
        assert.equal(got.status, want.status, `${c.what}: ${got.err}`);
        assert.equal(got.out, want.out.toString("utf8").replaceAll(input, `import/${c.name}`), c.what);
        assert.equal(got.err, want.err.replaceAll(input, `import/${c.name}`), c.what);
        // The files that changed or were written: the same names and bytes as the terminal's.
        const changed = fs.readdirSync(dir).filter(n => {
            const before = path.join(demo, n);
            return !fs.existsSync(before) || !fs.readFileSync(before).equals(fs.readFileSync(path.join(dir, n)));
        });
        assert.deepEqual(Object.keys(got.changed).sort(), changed.sort(), c.what);
        for (const n of changed) assert.ok(got.changed[n].equals(fs.readFileSync(path.join(dir, n))), `${c.what}: ${n}`);
    }
    await page.close();
});

test("diff: the command line's lines and statuses", async () => {
    const demo = b.demoFolder();
    const other = copyFolder(demo);
    const input = path.join(b.scratchDir(), "cities.csv");
    fs.writeFileSync(input, citiesWith(demo, f => { f[SUPPORT] = String(Number(f[SUPPORT]) + 1); return f; }));
    execFileSync(b.tool("zvedit"), ["import", "--slot", "0", input], { cwd: other, stdio: "ignore" });
    const { page } = await openPage();
    for (const [what, slots, second] of [
        ["a changed slot", [], other], ["one slot", [0], other], ["two slots", [0, 9], demo],
        ["the same", [], demo], ["a slot never saved at either", [2], demo],
    ]) {
        const args = ["diff", "a", "b", ...slots.flatMap(s => ["--slot", String(s)])];
        const dir = b.scratchDir();
        fs.cpSync(demo, path.join(dir, "a"), { recursive: true });
        fs.cpSync(second, path.join(dir, "b"), { recursive: true });
        const want = native(dir, args);
        const got = await inPage(page, "diff", [filesOf(demo), filesOf(second)], { slots });
        assert.equal(got.status, want.status, `${what}: ${got.err}`);
        assert.equal(got.out, want.out.toString("utf8"), what);
        assert.equal(got.err, want.err, what);
    }
    await page.close();
});

test("the screen's text: 25 lines of 80 columns, as the terminal shows them", async () => {
    const demo = b.demoFolder();
    const { page, errors } = await openPage();
    await b.giveFiles(page, FILE_NAMES.map(n => path.join(demo, n)));
    await b.settle(page, 1);
    const text = () => page.evaluate(() => window.ZvEngine.screenText(window.zvPage.module()));
    const first = await text();
    const lines = first.split("\n");
    assert.equal(lines.length, 25);
    const columns = line => [...line].reduce((n, ch) => n + (/[\u3000-\u9FFF\uFF01-\uFF5E]/.test(ch) ? 2 : 1), 0);
    for (const line of lines) assert.equal(columns(line), 80, JSON.stringify(line));
    assert.ok(lines[0].startsWith("ZORVAN　セーブデータエディター  Ver1.01          by NOLV"), lines[0]);
    await b.pressKey(page, b.parseScript("0")[0]);
    await b.settle(page, 2);
    assert.notEqual(await text(), first, "the text follows the screen");
    assert.deepEqual(errors, []);
    await page.close();
});
