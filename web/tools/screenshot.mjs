// node tools/screenshot.mjs OUT.png [KEYS]: the page in headless chromium at 1280 x 800 on its
// demo save, after the keys (key script notation), as a PNG: the README's picture.
import * as b from "../tests/browser.mjs";

const [out, script = "0 3 Down*2 Return"] = process.argv.slice(2);
if (!out) {
    console.error("usage: node tools/screenshot.mjs OUT.png [KEYS]");
    process.exit(2);
}
const server = await b.servePage();
const browser = await b.launch();
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(server.url, { waitUntil: "load" });
    await page.click("#open-demo");
    let frames = 1;
    await b.settle(page, frames);
    for (const k of b.parseScript(script)) {
        await b.pressKey(page, k);
        await b.settle(page, ++frames);
    }
    await page.evaluate(() => window.zvPage.showPhase("visible"));
    await page.screenshot({ path: out });
} finally {
    await browser.close();
    server.close();
}
