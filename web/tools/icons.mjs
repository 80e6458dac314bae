// node tools/icons.mjs: writes the page's app icons (page/icon-192.png, page/icon-512.png and
// page/icon.svg), "ZV" in the PC-98's yellow as blocky dots on black.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const PAGE = path.join(here, "../page");
// 16 x 16 dots; "#" is lit.
const DOTS = [
    "................",
    "................",
    "................",
    ".######.##...##.",
    ".######.##...##.",
    ".....##.##...##.",
    "....##..##...##.",
    "...##...##...##.",
    "..##....##...##.",
    ".##......##.##..",
    ".######...###...",
    ".######....#....",
    "................",
    "................",
    "................",
    "................",
];
const LIT = [0xFF, 0xFF, 0x00];
const DARK = [0x00, 0x00, 0x00];

function crc32(bytes) {
    let c = ~0;
    for (const b of bytes) {
        c ^= b;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    }
    return ~c >>> 0;
}

function chunk(type, data) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
}

function png(size) {
    const scale = size / DOTS.length;
    const rows = [];
    for (let y = 0; y < size; ++y) {
        const row = Buffer.alloc(1 + size * 3);
        for (let x = 0; x < size; ++x) {
            const lit = DOTS[Math.floor(y / scale)][Math.floor(x / scale)] === "#";
            Buffer.from(lit ? LIT : DARK).copy(row, 1 + x * 3);
        }
        rows.push(row);
    }
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(size, 0);
    ihdr.writeUInt32BE(size, 4);
    ihdr[8] = 8; // bits a sample
    ihdr[9] = 2; // RGB
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
        chunk("IHDR", ihdr), chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))), chunk("IEND", Buffer.alloc(0))]);
}

function svg() {
    let rects = "";
    DOTS.forEach((row, y) => [...row].forEach((c, x) => {
        if (c === "#") rects += `<rect x="${x}" y="${y}" width="1" height="1"/>`;
    }));
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" shape-rendering="crispEdges">` +
        `<rect width="16" height="16" fill="#000"/><g fill="#ff0">${rects}</g></svg>\n`;
}

for (const size of [192, 512]) fs.writeFileSync(path.join(PAGE, `icon-${size}.png`), png(size));
fs.writeFileSync(path.join(PAGE, "icon.svg"), svg());
