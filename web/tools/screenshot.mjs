// node tools/screenshot.mjs OUT.png [KEYS]: the page in headless chromium on the demo files,
// after the keys (key script notation), as a PNG: the README's picture.
import * as b from "../tests/browser.mjs";
import path from "node:path";

const [out, script = "0 3 Down*2 Return"] = process.argv.slice(2);
if (!out) {
    console.error("usage: node tools/screenshot.mjs OUT.png [KEYS]");
    process.exit(2);
}
const server = await b.servePage();
const browser = await b.launch();
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1320, height: 1060 });
    await page.goto(server.url, { waitUntil: "load" });
    const demo = b.demoFolder();
    await b.giveFiles(page, [path.join(demo, "SAVEDATA.ZV"), path.join(demo, "FONT.ZV")]);
    let frames = 1;
    await b.settle(page, frames);
    for (const k of b.parseScript(script)) {
        await b.pressKey(page, k);
        await b.settle(page, ++frames);
    }
    await page.screenshot({ path: out });
} finally {
    await browser.close();
    server.close();
}
