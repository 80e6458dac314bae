// node tools/lighthouse.mjs [--json] [--mobile]: Lighthouse's performance, accessibility and
// best-practices scores of the built page, served on 127.0.0.1 and opened in Debian's chromium
// (desktop settings unless --mobile; Lighthouse's own throttling), its files sent compressed as
// static hosts send them. Goal: each at least 95.
import lighthouse from "lighthouse";
import * as b from "../tests/browser.mjs";

const CATEGORIES = ["performance", "accessibility", "best-practices"];
const GOAL = 95;
const mobile = process.argv.includes("--mobile");

const server = await b.servePage({ gzip: true });
const browser = await b.launch();
try {
    const port = Number(new URL(browser.wsEndpoint()).port);
    const config = { extends: "lighthouse:default", settings: { onlyCategories: CATEGORIES,
        formFactor: mobile ? "mobile" : "desktop",
        screenEmulation: mobile ? undefined : { mobile: false, width: 1350, height: 940, deviceScaleFactor: 1, disabled: false },
        throttlingMethod: "simulate" } };
    const { lhr } = await lighthouse(server.url, { port, output: "json", logLevel: "error" }, config);
    const scores = Object.fromEntries(CATEGORIES.map(c => [c, Math.round(lhr.categories[c].score * 100)]));
    const failing = [];
    for (const c of CATEGORIES)
        for (const ref of lhr.categories[c].auditRefs) {
            const a = lhr.audits[ref.id];
            if (ref.weight > 0 && a.score !== null && a.score < 1) failing.push(`${c}: ${a.id} (${a.title}) ${a.displayValue || ""}`);
        }
    if (process.argv.includes("--json")) {
        console.log(JSON.stringify({ mobile, scores, failing }, null, 2));
    } else {
        for (const c of CATEGORIES) console.log(`${c.padEnd(16)} ${scores[c]}${scores[c] < GOAL ? `  (goal ${GOAL})` : ""}`);
        for (const f of failing) console.log(`  ${f}`);
    }
} finally {
    await browser.close();
    server.close();
}
