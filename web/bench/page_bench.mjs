// The page's benchmark in Debian's headless chromium: key press to presented frame for each
// typical action of bench/ (the same sessions) with the CPU slowed down 1, 4 and 6 times (as
// a cheap phone), page load, files to first frame, and the bytes the page loads.
// node bench/page_bench.mjs [--json] [--rates 1,4,6]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import * as b from "../tests/browser.mjs";

// bench/session.cpp's actions: keys before the action, and the action's keys.
const ACTIONS = [
    ["cursor move in a list", "0 3", "Down*19 Up*19 Down*19 Up*19"],
    ["line scroll at the page bottom", "1 3 Down*19", "Down*200"],
    ["line scroll at the page top", "1 3 RollUp*10", "Up*150"],
    ["page move", "1 3", "RollUp*19 RollDown*19 RollUp*19 RollDown*19"],
    ["edit screen open and close", "0 3 Down*5", "Return Esc Return Esc Return Esc Return Esc"],
    ["field step", "0 3 Return", "Right*20 Left*20 S-Right*5 S-Left*5"],
    ["picker cursor move", "0 3 Return Down*11", "Right*31 Left*31"],
    ["candidate scroll in the item editor", "0 4 Return Down*19", "Down*200"],
];
const GOAL_MS = 16;
const GOAL_RATE = 6; // the p95 goal holds at this CPU slow-down
const GOAL_BYTES = 300 * 1000;
const at = process.argv.indexOf("--rates");
const RATES = at > 0 ? process.argv[at + 1].split(",").map(Number) : [1, 4, 6];

function percentile(values, p) {
    const sorted = [...values].sort((x, y) => x - y);
    return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
}

async function typeKeys(page, script, frames) {
    for (const k of b.parseScript(script)) {
        await b.pressKey(page, k);
        frames += 1;
        await b.settle(page, frames);
    }
    return frames;
}

async function session(browser, url, demo, rate) {
    const page = await browser.newPage();
    const cdp = await page.target().createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate });
    const loaded = [];
    page.on("requestfinished", r => loaded.push(r.url()));
    await page.goto(url, { waitUntil: "load" });
    const load = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
    await b.giveFiles(page, [path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV")]);
    await b.settle(page, 1);
    const first = await page.evaluate(() => window.zvPage.state.firstFrameAt - window.zvPage.state.startedAt);
    return { page, load, first, loaded };
}

const json = process.argv.includes("--json");
const server = await b.servePage();
const browser = await b.launch();
const demo = b.demoFolder();
const rows = [];
let start = null;
try {
    for (const rate of RATES)
        for (const [name, before, keys] of ACTIONS) {
            const s = await session(browser, server.url, demo, rate);
            if (start === null) start = s;
            const frames = await typeKeys(s.page, before, 1);
            await s.page.evaluate(() => { window.zvPage.state.keyLatencies = []; });
            await typeKeys(s.page, keys, frames);
            const latencies = await s.page.evaluate(() => window.zvPage.state.keyLatencies);
            rows.push({ name, rate, keys: latencies.length, median: percentile(latencies, 50),
                p95: percentile(latencies, 95), max: Math.max(...latencies) });
            await s.page.close();
        }
} finally {
    await browser.close();
    server.close();
}

const base = server.url.replace("index.html", "");
const files = [...new Set(start.loaded)].filter(u => u.startsWith(base)).map(u => u.slice(base.length) || "index.html");
let raw = 0;
let compressed = 0;
const sizes = files.map(f => {
    const bytes = fs.readFileSync(path.join(b.PAGE_DIR, f));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    compressed += gz;
    return { file: f, bytes: bytes.length, gzip: gz };
});

if (json) {
    console.log(JSON.stringify({ rows, load_ms: start.load, first_frame_ms: start.first, sizes, raw, compressed }));
} else {
    const ms = v => `${v.toFixed(1)} ms`;
    console.log("| action | CPU | keys | median | p95 | max | p95 < 16 ms |");
    console.log("|---|---:|---:|---:|---:|---:|---|");
    for (const r of rows)
        console.log(`| ${r.name} | ${r.rate}x | ${r.keys} | ${ms(r.median)} | ${ms(r.p95)} | ${ms(r.max)} | ${r.p95 < GOAL_MS ? "ok" : "over"} |`);
    console.log(`\npage load (navigation to load event): ${ms(start.load)}`);
    console.log(`files given to first frame: ${ms(start.first)}`);
    console.log("\n| file | bytes | gzip -9 |\n|---|---:|---:|");
    for (const s of sizes) console.log(`| ${s.file} | ${s.bytes} | ${s.gzip} |`);
    console.log(`| all | ${raw} | ${compressed} (${compressed < GOAL_BYTES ? "ok" : "over"}: goal < 300 KB) |`);
}
const failed = rows.some(r => r.rate <= GOAL_RATE && r.p95 >= GOAL_MS) || compressed >= GOAL_BYTES;
process.exitCode = failed ? 1 : 0;
