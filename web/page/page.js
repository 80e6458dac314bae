// The page: runs the editor (through engine.js) on the files the player gives it (or the demo save), shows its
// screen in the canvas, hands it the keys, writes each store back, and says when it ends.
"use strict";

(() => {
    const DOTS_W = 640;
    const DOTS_H = 400;
    const BLINK_HALF_PERIOD_MS = 500; // blinking cells and the cursor: about 1 Hz, as the window
    const FOLDER = "/save";
    const NO_KEY = -1;
    const MODS_SHIFT = 16; // a key goes to the program as key | mods << 16
    const FILE_NAMES = ["SAVEDATA.ZV", "FONT.ZV"];
    const SLOTS = 10;
    const TABLES = ["", "cities", "rulers", "generals", "items"];
    // The terminal's answer to an image with several folders that hold the files, and the
    // lines that name them as the path to give ("IMAGE: /GAMES/ZORVAN", "IMAGE: 2:/GAMES/ZORVAN";
    // "IMAGE: partition 2: /GAMES/ZORVAN" is read as the second).
    const SEVERAL = /: \d+ folders hold SAVEDATA\.ZV and FONT\.ZV; name one after the image:$/;
    const PARTITION = /^partition (\d+): (.*)$/;

    const $ = id => document.getElementById(id);
    const canvas = $("screen");
    const context = canvas.getContext("2d", { alpha: false });
    const messages = $("messages");
    const stored = $("stored");
    const notes = $("notes");
    const drop = $("drop");
    const screenText = $("screen-text");
    const keycard = $("keycard");
    const latchButtons = [...document.querySelectorAll("#keyrow [data-latch]")];
    const touch = navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches;

    const engine = ZvEngine;
    const painter = engine.painter(context);

    // What tests and the benchmark read: frames shown, the key wait, latencies, the end.
    const state = {
        frames: 0, waiting: false, running: false, status: null, phase: "visible", demo: false,
        keyLatencies: [], startedAt: null, firstFrameAt: null, writes: 0, layout: null, scale: 0,
    };
    // showPhase paints the frame in one blink phase until the next phase change (tests see both).
    window.zvPage = { state, openHandles, openDemo, showPhase: phase => paint(phase),
        module: () => session && session.module };

    // The editor's run on one set of files: its module, the files, keys not yet taken, the
    // resolver of its key wait, its frame, when the key being answered came.
    let session = null;
    let latched = 0;
    let lastEntries = null; // the files of the last run, as given, for "the same ones again"

    // The view: "start" (the first screen), "run" (the editor), "end" (it has ended).
    function setView(view) {
        document.body.dataset.view = view;
        fitCanvas();
    }

    function fitCanvas() {
        const view = { width: document.documentElement.clientWidth, height: window.innerHeight };
        const layout = ZvFit.layoutFor(view.width, view.height);
        for (const l of ["beside", "under", "short"]) document.body.classList.toggle(`layout-${l}`, l === layout);
        const gap = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--gap")) || 8;
        const top = $("top");
        const keys = $("keys");
        const side = $("side");
        const parts = { gap, headerHeight: top.offsetHeight, keysHeight: keys.offsetHeight,
            keysWidth: keys.offsetWidth, sideWidth: Math.max(side.offsetWidth, 0) };
        if (layout === "beside") parts.sideWidth = Math.max(parts.sideWidth, 300);
        const [w, h] = ZvFit.roomFor(layout, view, parts);
        const scale = ZvFit.scaleFor(w, h);
        canvas.style.width = `${DOTS_W * scale}px`;
        canvas.style.height = `${DOTS_H * scale}px`;
        state.layout = layout;
        state.scale = scale;
        // The key card is open on a wide screen, one tap away on a narrow one.
        keycard.open = layout === "beside";
    }

    function clockPhase() {
        return Math.floor(performance.now() / BLINK_HALF_PERIOD_MS) % 2 === 0 ? "visible" : "hidden";
    }

    // The frame in a phase, put where it differs from what the canvas shows. A frame without
    // blinking cells or cursor has the visible phase alone.
    function paint(phase = clockPhase()) {
        if (!session || !session.frame) return;
        state.phase = painter.paint(session.module, session.frame, phase);
    }

    function scheduleBlink() {
        clearTimeout(session.blinkTimer);
        if (!session.blinks) return;
        const wait = BLINK_HALF_PERIOD_MS - performance.now() % BLINK_HALF_PERIOD_MS;
        session.blinkTimer = setTimeout(() => {
            if (!session || !session.blinks) return;
            paint();
            scheduleBlink();
        }, wait + 1);
    }

    function showFrame(frame) {
        session.frame = frame;
        session.blinks = frame.hidden !== 0;
        paint();
        scheduleBlink();
        state.frames += 1;
        if (state.firstFrameAt === null) {
            state.firstFrameAt = performance.now();
            tellRemoved(session);
        }
        if (session.keyAt !== null) {
            state.keyLatencies.push(performance.now() - session.keyAt);
            session.keyAt = null;
        }
        mirrorText();
    }

    // The screen's text for screen readers and copying, and the key card that goes with it.
    function mirrorText() {
        const text = engine.screenText(session.module);
        if (screenText.textContent !== text) screenText.textContent = text;
        ZvKeyCard.render($("keycard-body"), ZvKeyCard.cardFor(text));
    }

    function clearScreen() {
        context.fillStyle = "#000";
        context.fillRect(0, 0, DOTS_W, DOTS_H);
        painter.reset();
    }

    // A line of the page's own, one at a time.
    function note(text, className = "note") {
        notes.replaceChildren();
        const p = document.createElement("p");
        p.textContent = text;
        p.className = className;
        notes.append(p);
    }

    // Lines of the program's standard output and error, as the terminal would show them.
    function say(lines, className) {
        for (const line of lines.filter(l => l !== "")) {
            const p = document.createElement("p");
            p.textContent = line;
            if (className) p.className = className;
            messages.append(p);
        }
    }

    // A key for the program; it wakes the program's key wait, or waits for it in the queue.
    function acceptsKeys() {
        return session !== null && state.running && session.module !== null;
    }

    function sendKey(key, mods, at) {
        if (!acceptsKeys()) return;
        const packed = key | mods << MODS_SHIFT;
        if (session.keyAt === null) session.keyAt = at;
        if (session.wake) {
            const wake = session.wake;
            session.wake = null;
            state.waiting = false;
            wake(packed);
        } else {
            session.keys.push(packed);
        }
    }

    // The latched modifiers, released; the buttons are touched only when one was latched.
    function takeLatched() {
        const mods = latched;
        if (mods === 0) return 0;
        latched = 0;
        for (const b of latchButtons) b.setAttribute("aria-pressed", "false");
        return mods;
    }

    // The file's bytes as the program left it, or null when the program removed it (a leftover
    // journal it settled at start-up).
    function programCopy(fs, name) {
        const path = `${FOLDER}/${name}`;
        const found = fs.analyzePath(path);
        if (!found.exists || !fs.isFile(found.object.mode)) return null;
        return fs.readFile(path);
    }

    // After a store: every given file whose bytes changed goes back where it came from, and a
    // file the program wrote beside them (the backup of the save it takes before its first
    // store) is offered as a download, since the page cannot put it beside the player's files.
    function writeBack() {
        const s = session;
        s.writing = s.writing.then(async () => {
            for (const entry of s.entries) {
                const now = programCopy(s.module.FS, entry.name);
                if (now === null || ZvFiles.sameBytes(now, entry.written || entry.bytes)) continue;
                entry.written = now;
                state.writes += 1;
                const done = s.demo ? "unavailable" : await ZvFiles.writeInPlace(entry, now);
                if (done === "written") {
                    entry.bytes = now;
                    note(`Stored into ${entry.name} in place.`);
                    continue;
                }
                if (done === "changed")
                    note(`${entry.name} was changed by something else since the page read it: ` +
                        "it was left as it is. What was stored is offered as a download instead.", "error");
                offerDownload(entry.name, now, `${s.demo ? "Download the demo's" : "Download the"} stored ${entry.name}`);
            }
            offerNewFiles(s);
            tellRemoved(s);
        });
    }

    function offerNewFiles(s) {
        const fs = s.module.FS;
        const given = new Set(s.entries.map(e => e.name));
        for (const name of fs.readdir(FOLDER)) {
            if (given.has(name) || s.offered.has(name)) continue;
            const bytes = programCopy(fs, name);
            if (bytes === null) continue;
            s.offered.add(name);
            offerDownload(name, bytes, backupLabel(name, s.demo));
        }
    }

    function backupLabel(name, demo) {
        const what = demo ? "the demo save" : "the save";
        return `Download ${name}: ${what} as it was before this session's first store, to keep`;
    }

    function offerDownload(name, bytes, label) {
        let link = [...stored.querySelectorAll("a")].find(a => a.download === name);
        if (!link) {
            link = document.createElement("a");
            link.download = name;
            stored.append(link);
        } else {
            URL.revokeObjectURL(link.href);
        }
        link.textContent = label;
        link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    }

    // The same files as they are now: read again where they came from, else the program's copy;
    // the ones the program removed are left out.
    async function againEntries() {
        const fs = session.module.FS;
        const again = [];
        for (const e of session.entries) {
            const now = programCopy(fs, e.name);
            if (now === null) continue;
            again.push(e.handle ? await ZvFiles.fromFileHandle(e.handle) : { name: e.name, bytes: now, handle: null });
        }
        return again;
    }

    // Files the program removed (a leftover journal it settled): the page cannot remove the
    // player's copy, so it says so, once.
    function tellRemoved(s) {
        for (const e of s.entries) {
            if (s.removedTold.has(e.name) || programCopy(s.module.FS, e.name) !== null) continue;
            s.removedTold.add(e.name);
            const p = document.createElement("p");
            p.className = "removed";
            p.textContent = `The editor settled and removed ${e.name}; remove your copy of it too, ` +
                "so that it is not given again with these files.";
            stored.append(p);
        }
    }

    // The image's folders from the terminal's answer, as the arguments that open each one.
    function foldersListed(lines) {
        const at = lines.findIndex(l => SEVERAL.test(l));
        if (at < 0) return null;
        const image = lines[at].slice(0, lines[at].search(SEVERAL));
        const prefix = `${image}: `;
        const found = [];
        for (const line of lines.slice(at + 1)) {
            if (!line.startsWith(prefix)) break;
            const where = line.slice(prefix.length);
            const m = PARTITION.exec(where);
            found.push({ where, path: m ? `${m[1]}:${m[2]}` : where });
        }
        return found.length > 0 ? found : null;
    }

    function showFolders(s, found) {
        const list = $("folder-list");
        list.replaceChildren();
        for (const f of found) {
            const li = document.createElement("li");
            const b = document.createElement("button");
            b.type = "button";
            b.textContent = f.where;
            b.addEventListener("click", () => start(s.entries, { demo: s.demo, path: f.path }));
            li.append(b);
            list.append(li);
        }
        $("folders").hidden = false;
        list.querySelector("button").focus();
    }

    function ended(status) {
        if (!session || state.status !== null) return;
        const s = session;
        state.running = false;
        state.waiting = false;
        state.status = status;
        clearTimeout(s.blinkTimer);
        s.blinks = false;
        paint(); // the last frame in its visible phase stays
        writeBack(); // a journal the program settled at start-up changed the save without a store
        const lines = [...messages.querySelectorAll("p.program")].map(p => p.textContent);
        const found = foldersListed(lines);
        if (found) {
            messages.replaceChildren();
            showFolders(s, found);
            setView("end");
            return;
        }
        if (status !== 0) for (const p of messages.querySelectorAll("p.program")) p.classList.add("failed");
        $("end-text").textContent = status === 0
            ? `You left the slot menu with ESC. Whatever you stored is in the ${s.demo ? "demo's files, offered to download" : "files (or offered to download)"}.`
            : "The editor could not open these files; the line above says why.";
        $("open-again").textContent = s.demo ? "Open the demo save again" : "Open the same files again";
        $("end").hidden = false;
        s.writing.then(() => setView("end"));
        setView("end");
        $("open-again").focus();
    }

    async function start(entries, options = {}) {
        if (session && state.running) { // one editor at a time, as on the terminal
            note("The editor is open: leave it (ESC in the slot menu) before giving other files.", "error");
            return;
        }
        messages.replaceChildren();
        notes.replaceChildren();
        stored.replaceChildren();
        $("end").hidden = true;
        $("folders").hidden = true;
        const names = entries.map(e => e.name);
        const twice = names.find((name, i) => names.indexOf(name) !== i);
        if (twice !== undefined) { // one would be written back with the other's bytes
            note(`Two of the files are named ${twice}: give only one of them.`, "error");
            return;
        }
        const demo = !!options.demo;
        lastEntries = { demo };
        Object.assign(state, { frames: 0, waiting: false, running: true, status: null, demo,
            keyLatencies: [], startedAt: performance.now(), firstFrameAt: null, writes: 0 });
        $("demo-badge").hidden = !demo;
        document.title = demo ? "zvedit (demo save)" : "zvedit: a save editor for ZORVAN";
        setView("run");
        clearScreen();
        const s = { entries, demo, path: options.path || null, keys: [], wake: null, blinks: false, blinkTimer: 0, keyAt: null,
            writing: Promise.resolve(), module: null, frame: null, offered: new Set(), removedTold: new Set() };
        session = s;
        try {
            s.module = await engine.startEditor(moduleFor(s));
        } catch (e) {
            note(`The editor could not be started in this browser: ${e.message}`, "error");
            state.running = false;
            setView("start");
            return;
        }
        const fs = s.module.FS;
        fs.mkdir(FOLDER);
        for (const entry of entries) fs.writeFile(`${FOLDER}/${entry.name}`, entry.bytes);
        // The program runs in the folder of the files, as the terminal program is run in
        // the player's folder; a disk image given alone is its PLACE, named as given.
        fs.chdir(FOLDER);
        const place = placeOf(entries);
        if (place.length > 0 && options.path) place.push(options.path);
        $("tools").hidden = false;
        $("tool-out").replaceChildren();
        canvas.focus();
        s.module.callMain(place);
    }

    // The files themselves, or one file that is neither of them: a disk image that holds them.
    function placeOf(entries) {
        const names = entries.map(e => e.name.toUpperCase());
        if (entries.length !== 1 || FILE_NAMES.some(n => names.includes(n))) return [];
        return [entries[0].name];
    }

    // The page's side of the program (web/web_frontend.cpp and web/start.cpp call these, and the C
    // library writes standard output and standard error through print and printErr).
    function moduleFor(s) {
        return {
            zvShowFrame: showFrame,
            zvTakeKey: () => (s.keys.length > 0 ? s.keys.shift() : NO_KEY),
            zvWaitKey: () => new Promise(resolve => { s.wake = resolve; state.waiting = true; }),
            zvStdout: text => say(text.split("\n"), "program"),
            zvEnded: ended,
            zvStored: writeBack,
            // The command line's answers (a place that cannot be used), as the terminal prints them.
            print: text => say([text], "program"),
            printErr: text => say([text], "program"),
        };
    }

    async function openHandles(handles) {
        return start(await ZvFiles.fromHandles(handles));
    }

    async function openDemo() {
        return start(await engine.demoFiles(), { demo: true });
    }

    // Export, import and diff, through the command line's own code, on the files of the run.
    function toolOut(text, className = "") {
        const out = $("tool-out");
        out.replaceChildren();
        const pre = document.createElement("pre");
        pre.textContent = text;
        if (className) pre.className = className;
        out.append(pre);
    }

    // The files as they are now: the program's copies (what it stored), not the ones it removed.
    function currentPlace() {
        const fs = session.module.FS;
        const place = session.entries.map(e => ({ name: e.name, bytes: programCopy(fs, e.name) }))
            .filter(f => f.bytes !== null);
        if (session.path) place.path = session.path; // the folder picked in an image
        return place;
    }

    function toolSlot() {
        return Number($("tool-slot").value);
    }

    async function exportSlot() {
        const slot = toolSlot();
        const format = $("export-format").value;
        const table = $("export-table").value;
        const r = await engine.exportSlot(currentPlace(), { slot, format, table: table || undefined });
        if (r.status !== 0) return toolOut(r.err, "error");
        const name = `slot${slot}${table ? `-${table}` : ""}${session.demo ? "-demo" : ""}.${format}`;
        offerDownload(name, r.bytes, `Download ${name}, slot ${slot} exported${session.demo ? " from the demo save" : ""}`);
        toolOut(`Slot ${slot} exported as ${name}: the link above downloads it.`);
    }

    // An import stores into the files, so it waits until the editor has ended: the editor holds
    // the slot's tables and would store them over it.
    async function importTable(file) {
        const slot = toolSlot();
        const bytes = new Uint8Array(await file.arrayBuffer());
        const r = await engine.importFile(currentPlace(), { slot, name: file.name, bytes });
        const text = [r.out, r.err].filter(t => t && t.trim() !== "").join("\n");
        if (r.status !== 0) return toolOut(text, "error");
        toolOut(text || "Nothing to store: the file holds the slot's values already.");
        const fs = session.module.FS;
        const given = new Set(session.entries.map(e => e.name));
        for (const [name, now] of Object.entries(r.changed)) {
            fs.writeFile(`${FOLDER}/${name}`, now);
            if (!given.has(name) && !session.offered.has(name)) {
                session.offered.add(name);
                offerDownload(name, now, backupLabel(name, session.demo));
            }
        }
        writeBack();
    }

    async function diffWith(files) {
        const other = [];
        for (const f of files) other.push({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
        const slot = toolSlot();
        const r = await engine.diff(currentPlace(), other, { slots: [slot] });
        if (r.status > 1) return toolOut(r.err, "error");
        toolOut(r.status === 0 ? `Slot ${slot} is the same in both saves.` : r.out);
    }

    function runTool(work) {
        work().catch(e => toolOut(`The command could not be run: ${e.message}`, "error"));
    }

    function fillToolChoices() {
        const slot = $("tool-slot");
        for (let i = 0; i < SLOTS; ++i) slot.add(new Option(String(i), String(i)));
        const table = $("export-table");
        for (const t of TABLES) table.add(new Option(t || "all four (JSON)", t));
        table.value = "generals";
    }

    // Keys go to the editor from the screen, the page itself or the on-screen keys (where Return
    // and Space press the key in focus); elsewhere they are the focused control's.
    function keysForEditor(e) {
        const t = e.target;
        if (t === canvas || t === document.body || t === document.documentElement) return true;
        return t.closest("#keyrow") !== null && e.key !== "Enter" && e.key !== " ";
    }

    window.addEventListener("keydown", e => {
        if (!acceptsKeys() || !keysForEditor(e)) return;
        const k = ZvKeys.keyOf(e, ch => session.module._zv_key_for_char(ch));
        if (!k) return;
        e.preventDefault(); // Alt with the arrows would go back in the history, and so on
        sendKey(k.key, k.mods | takeLatched(), e.timeStamp);
    });
    // Alt alone would move the focus to the browser's menu.
    window.addEventListener("keyup", e => { if (e.key === "Alt" && state.running) e.preventDefault(); });

    $("keyrow").addEventListener("click", e => {
        const b = e.target.closest("button");
        if (!b || !acceptsKeys()) return;
        if (b.dataset.latch) {
            latched ^= ZvKeys.MOD[b.dataset.latch];
            b.setAttribute("aria-pressed", String((latched & ZvKeys.MOD[b.dataset.latch]) !== 0));
            return;
        }
        const key = b.dataset.key ? ZvKeys.KEY[b.dataset.key]
                                  : session.module._zv_key_for_char(b.dataset.char.charCodeAt(0));
        sendKey(key, takeLatched(), e.timeStamp);
    });
    // The on-screen keys keep the focus where it is, so that typing goes on working.
    $("keys").addEventListener("mousedown", e => e.preventDefault());
    $("keys-toggle").addEventListener("click", () => {
        const folded = document.body.classList.toggle("keys-folded");
        $("keys-toggle").setAttribute("aria-expanded", String(!folded));
        fitCanvas();
    });

    // A picker closed without a choice is no fault; a file that cannot be read (from a picker,
    // the file input or a drop) is.
    function pickerFailed(e) {
        if (e.name !== "AbortError") note(`The files could not be read: ${e.message}`, "error");
    }

    async function picked(open) {
        try {
            await openHandles(await open());
        } catch (e) {
            pickerFailed(e);
        }
    }

    $("open-files").addEventListener("click", () => {
        if (typeof window.showOpenFilePicker !== "function") return $("file-input").click();
        return picked(() => window.showOpenFilePicker({ multiple: true }));
    });
    $("open-image").addEventListener("click", () => {
        if (typeof window.showOpenFilePicker !== "function") return $("image-input").click();
        return picked(() => window.showOpenFilePicker({ multiple: false }));
    });
    $("open-folder").addEventListener("click", () => {
        if (typeof window.showDirectoryPicker !== "function") return $("folder-input").click();
        return picked(async () => [await window.showDirectoryPicker({ mode: "readwrite" })]);
    });
    $("open-demo").addEventListener("click", () => openDemo().catch(e => note(e.message, "error")));
    $("open-again").addEventListener("click", async () => {
        if (lastEntries) start(await againEntries(), { demo: lastEntries.demo, path: session.path });
    });
    $("open-other").addEventListener("click", () => {
        setView("start");
        $("open-files").focus();
    });
    for (const id of ["file-input", "folder-input", "image-input"]) {
        const input = $(id);
        input.addEventListener("change", async () => {
            try {
                const entries = await ZvFiles.fromFileList(input.files);
                input.value = "";
                await start(entries);
            } catch (e) {
                pickerFailed(e);
            }
        });
    }
    fillToolChoices();
    $("export-go").addEventListener("click", () => runTool(exportSlot));
    $("import-go").addEventListener("click", () => {
        if (state.running) return toolOut("Leave the editor first (ESC in the slot menu): it would store its own copy of the slot over the import.", "error");
        $("import-input").click();
    });
    $("import-input").addEventListener("change", () => {
        const file = $("import-input").files[0];
        $("import-input").value = "";
        if (file) runTool(() => importTable(file));
    });
    $("diff-go").addEventListener("click", () => $("diff-input").click());
    $("diff-input").addEventListener("change", () => {
        const files = [...$("diff-input").files];
        $("diff-input").value = "";
        if (files.length > 0) runTool(() => diffWith(files));
    });

    document.addEventListener("dragover", e => {
        e.preventDefault();
        drop.classList.add("over");
    });
    document.addEventListener("dragleave", () => drop.classList.remove("over"));
    document.addEventListener("drop", async e => {
        e.preventDefault();
        drop.classList.remove("over");
        try {
            await start(await ZvFiles.fromDrop(e.dataTransfer));
        } catch (err) {
            pickerFailed(err);
        }
    });

    // A touch screen: "choose", not "drop", and the keys out; with a keyboard they fold away.
    document.body.classList.toggle("touch", touch);
    document.body.classList.toggle("keys-folded", !touch);
    for (const el of document.querySelectorAll("[data-touch]"))
        el.textContent = touch ? el.dataset.touch : el.dataset.mouse;
    window.addEventListener("resize", fitCanvas);
    fitCanvas();
    clearScreen();
    // Kept for offline use, where there is a service worker (not from file://).
    // Registered once the page has loaded, so that its copies do not compete with the load.
    if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
        const register = () => navigator.serviceWorker.register("sw.js").catch(() => {});
        if (document.readyState === "complete") register();
        else window.addEventListener("load", register, { once: true });
    }
})();
