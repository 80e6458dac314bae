// What the page's tests and benchmark share: Debian's chromium driven by puppeteer-core, the
// built page served from a local server of node's own, the native tools, and key scripts.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
export const PAGE_DIR = path.resolve(process.env.ZV_WEB_DIR || path.join(root, "build-web/web"));
export const NATIVE_BUILD = path.resolve(process.env.ZV_BUILD || path.join(root, "build"));
export const CHROMIUM = process.env.ZV_CHROMIUM || "/usr/bin/chromium";
export const FIREFOX = process.env.ZV_FIREFOX || "/usr/bin/firefox-esr";
export const DOTS_W = 640;
export const DOTS_H = 400;
export const FRAME_DOTS = DOTS_W * DOTS_H;

export function tool(name) {
    const p = path.join(NATIVE_BUILD, name);
    if (!fs.existsSync(p)) throw new Error(`${p} is missing: build the native program first`);
    return p;
}

export function scratchDir() {
    return fs.mkdtempSync(path.join(os.tmpdir(), "zvweb-"));
}

// The demo files (tools/zvgen) in a folder of their own.
export function demoFolder() {
    const dir = scratchDir();
    execFileSync(tool("zvgen"), [dir], { stdio: "ignore" });
    return dir;
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
    ".txt": "text/plain", ".svg": "image/svg+xml", ".png": "image/png", ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json" };

// The built page on 127.0.0.1, as any static host would serve it.
// With `gzip`, compressed where the browser accepts it, as static hosts send files.
export async function servePage({ gzip = false } = {}) {
    const server = http.createServer((req, res) => {
        const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
        const file = path.join(PAGE_DIR, path.normalize(name));
        if (!file.startsWith(PAGE_DIR) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            res.writeHead(404).end();
            return;
        }
        const headers = { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" };
        let body = fs.readFileSync(file);
        if (gzip && /\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
            body = zlib.gzipSync(body);
            headers["Content-Encoding"] = "gzip";
        }
        res.writeHead(200, headers);
        res.end(body);
    });
    await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
    return { url: `http://127.0.0.1:${server.address().port}/index.html`, close: () => server.close(),
        closeAll: () => server.closeAllConnections() };
}

export async function launch() {
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        `--user-data-dir=${scratchDir()}`];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
        defaultViewport: { width: 1400, height: 1000 } });
}

// Debian's firefox-esr through WebDriver BiDi, or null when it is not installed.
export async function launchFirefox() {
    if (!fs.existsSync(FIREFOX)) return null;
    return puppeteer.launch({ browser: "firefox", executablePath: FIREFOX, headless: true,
        args: ["--profile", scratchDir()], defaultViewport: { width: 1400, height: 1000 } });
}

// The browsers the page is tried in: Chromium always, Firefox where it is installed.
export const BROWSERS = [
    { name: "chromium", launch, cdp: true },
    { name: "firefox", launch: launchFirefox, cdp: false, missing: !fs.existsSync(FIREFOX) },
];

// A PNG as the browsers' screenshots are (8 bits a sample, RGB or RGBA, not interlaced):
// { width, height, rgba }.
export function decodePng(png) {
    let at = 8;
    let width = 0, height = 0, channels = 0;
    const data = [];
    while (at < png.length) {
        const length = png.readUInt32BE(at);
        const type = png.toString("ascii", at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[12] !== 0) throw new Error("not an 8-bit PNG without interlace");
            channels = { 2: 3, 6: 4 }[body[9]];
            if (!channels) throw new Error(`PNG colour type ${body[9]}`);
        } else if (type === "IDAT") {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rgba = new Uint8Array(width * height * 4);
    let prev = new Uint8Array(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const cur = new Uint8Array(stride);
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? cur[i - channels] : 0;
            const b = prev[i];
            const c = i >= channels ? prev[i - channels] : 0;
            const p = a + b - c;
            const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const add = [0, a, b, (a + b) >> 1, paeth][filter];
            cur[i] = (line[i] + add) & 0xFF;
        }
        for (let x = 0; x < width; ++x) {
            for (let k = 0; k < 3; ++k) rgba[(y * width + x) * 4 + k] = cur[x * channels + k];
            rgba[(y * width + x) * 4 + 3] = channels === 4 ? cur[x * channels + 3] : 255;
        }
        prev = cur;
    }
    return { width, height, rgba };
}

// A colour number as canvasFrame gives it, of an RGB dot; 0xFF for a colour of no PC-98 dot.
export function colourOf(r, g, b) {
    const gun = v => (v === 255 ? 1 : v === 0 ? 0 : -1);
    const [rr, gg, bb] = [gun(r), gun(g), gun(b)];
    return rr < 0 || gg < 0 || bb < 0 ? 0xFF : (gg << 2 | rr << 1 | bb);
}

// The bytes behind a download link of the page (a blob: URL), read in the page.
export async function linkBytes(page, name) {
    const text = await page.evaluate(async name => {
        const a = [...document.querySelectorAll("#stored a")].find(l => l.download === name);
        if (!a) return null;
        const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
        let t = "";
        for (let i = 0; i < bytes.length; i += 8192) t += String.fromCharCode(...bytes.subarray(i, i + 8192));
        return btoa(t);
    }, name);
    return text === null ? null : Buffer.from(text, "base64");
}

// Key script notation of the native tests (console/script.h) as browser keys.
const NAMES = { Esc: "Escape", Return: "Enter", Space: "Space", Up: "ArrowUp", Down: "ArrowDown",
    Left: "ArrowLeft", Right: "ArrowRight", RollUp: "PageDown", PgDn: "PageDown",
    RollDown: "PageUp", PgUp: "PageUp" };
const MODIFIERS = { S: "Shift", C: "Control", G: "Alt" };

export function parseScript(script) {
    const keys = [];
    for (const token of script.trim().split(/\s+/)) {
        let name = token;
        let count = 1;
        let m = /^(.+)\*(\d+)$/.exec(name) || null;
        if (m) { name = m[1]; count = Number(m[2]); }
        m = /^(\d+)\*(.+)$/.exec(token);
        if (m && !/^\d+$/.test(m[2])) { name = m[2]; count = Number(m[1]); }
        const mods = [];
        m = /^([SCG]+)-(.+)$/.exec(name);
        if (m) { for (const c of m[1]) mods.push(MODIFIERS[c]); name = m[2]; }
        const key = NAMES[name] || (name.length === 1 ? name : null);
        if (!key) throw new Error(`no such key: ${token}`);
        for (let i = 0; i < count; ++i) keys.push({ key, mods, token: name });
    }
    return keys;
}

// The frames the native program shows on the script, run in the folder with the command line
// `args` (a disk image there as PLACE), drawn by the window's renderer with the whole of GNU
// Unifont; the folder ends as the program left it. `lines`: its standard output and error.
export function referenceRun(folder, script, args = []) {
    const out = path.join(scratchDir(), "frames");
    const run = spawnSync(tool("zvframes"), [folder, out, script, ...args], { encoding: "utf8" });
    const bytes = fs.existsSync(out) ? fs.readFileSync(out) : Buffer.alloc(0);
    const frames = [];
    for (let at = 0; at + 2 * FRAME_DOTS <= bytes.length; at += 2 * FRAME_DOTS)
        frames.push({ visible: bytes.subarray(at, at + FRAME_DOTS),
            hidden: bytes.subarray(at + FRAME_DOTS, at + 2 * FRAME_DOTS) });
    const lines = (run.stdout + run.stderr).split("\n").filter(l => l !== "");
    return { status: run.status, stdout: run.stdout + run.stderr, lines, frames };
}

// The page's canvas as colour numbers (bit 0 blue, bit 1 red, bit 2 green), with the blink
// phase it shows (painted in the phase asked for first, if any); a dot of any other colour is
// 0xFF.
export async function canvasFrame(page, phase = null) {
    const got = await page.evaluate(phase => {
        if (phase) window.zvPage.showPhase(phase);
        const c = document.getElementById("screen");
        const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        const gun = v => (v === 255 ? 1 : v === 0 ? 0 : -1);
        const dots = new Uint8Array(d.length / 4);
        for (let i = 0, j = 0; i < d.length; i += 4, ++j) {
            const r = gun(d[i]), g = gun(d[i + 1]), b = gun(d[i + 2]);
            dots[j] = r < 0 || g < 0 || b < 0 ? 0xFF : (g << 2 | r << 1 | b);
        }
        let text = "";
        const CHUNK = 8192;
        for (let i = 0; i < dots.length; i += CHUNK)
            text += String.fromCharCode(...dots.subarray(i, i + CHUNK));
        return { phase: window.zvPage.state.phase, frames: window.zvPage.state.frames,
            width: c.width, height: c.height, dots: btoa(text) };
    }, phase);
    return { ...got, dots: new Uint8Array(Buffer.from(got.dots, "base64")) };
}

// Wait until the page has shown `frames` frames and waits for a key (or has ended).
export async function settle(page, frames) {
    await page.waitForFunction(n => {
        const s = window.zvPage.state;
        return s.frames >= n && (s.waiting || !s.running);
    }, { timeout: 15000 }, frames);
}

export async function pressKey(page, k) {
    for (const m of k.mods) await page.keyboard.down(m);
    await page.keyboard.press(k.key);
    for (const m of k.mods.slice().reverse()) await page.keyboard.up(m);
}

// Give the page files through its file input, as a player choosing them would.
export async function giveFiles(page, paths) {
    const input = await page.$("#file-input");
    await input.uploadFile(...paths);
}

// The first dot where two frames differ, or null when they are the same.
export function firstDifference(a, b) {
    for (let i = 0; i < FRAME_DOTS; ++i)
        if (a[i] !== b[i]) return { x: i % DOTS_W, y: Math.floor(i / DOTS_W), page: a[i], reference: b[i] };
    return null;
}
