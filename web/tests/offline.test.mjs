// The page after one visit, with the network off (the browser offline and the server gone):
// it loads from its service worker's copies and works, a store included; and Chromium finds
// it installable.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import * as b from "./browser.mjs";

let browser;

before(async () => {
    browser = await b.launch();
});
after(async () => {
    await browser?.close();
});

async function visitOnce(server) {
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", e => errors.push(e.message));
    await page.goto(server.url, { waitUntil: "load" });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 });
    return { page, errors };
}

test("after one visit the page loads with the network off: the demo opened and stored, a slot exported", async () => {
    const server = await b.servePage();
    const { page, errors } = await visitOnce(server);
    server.close();
    server.closeAll();
    await page.setOfflineMode(true);
    const requests = [];
    page.on("request", r => requests.push(r.url()));
    await page.reload({ waitUntil: "load" });
    assert.equal(await page.evaluate(() => typeof window.zvPage), "object", "the page's script ran offline");

    // The demo, stored, and a slot exported by the command line's program, all offline.
    const native = b.demoFolder();
    const script = "0 3 Return S-Right Esc Esc Esc y";
    const reference = b.referenceRun(native, script);
    await page.click("#open-demo");
    await b.settle(page, 1);
    let frames = 1;
    for (const k of b.parseScript(script)) {
        await b.pressKey(page, k);
        await b.settle(page, ++frames);
    }
    const shown = await b.canvasFrame(page, "visible");
    assert.equal(b.firstDifference(shown.dots, reference.frames[frames - 1].visible), null);
    await page.waitForFunction(() => window.zvPage.state.writes === 1);
    assert.ok((await b.linkBytes(page, "SAVEDATA.ZV")).equals(fs.readFileSync(path.join(native, "SAVEDATA.ZV"))));
    await page.click("#export-go");
    await page.waitForFunction(() => [...document.querySelectorAll("#stored a")].some(a => a.download.endsWith(".csv")));
    const origin = new URL(server.url).origin;
    assert.deepEqual(requests.filter(u => !u.startsWith(origin) && !u.startsWith("blob:") && !u.startsWith("data:")), [],
        "nothing but the page's own files is asked for");
    assert.deepEqual(errors, []);
    await page.close();
});

test("Chromium finds the page installable", async () => {
    const server = await b.servePage();
    const { page, errors } = await visitOnce(server);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    assert.deepEqual(errors, []);
    await page.close();
    server.close();
});
