// The page: runs the editor (through engine.js) on the files the player gives it, shows its
// screen in the canvas, hands it the keys, and writes each store back.
"use strict";

(() => {
    const DOTS_W = 640;
    const DOTS_H = 400;
    const BLINK_HALF_PERIOD_MS = 500; // blinking cells and the cursor: about 1 Hz, as the window
    const FOLDER = "/save";
    const NO_KEY = -1;
    const MODS_SHIFT = 16; // a key goes to the program as key | mods << 16
    const FILE_NAMES = ["SAVEDATA.ZV", "FONT.ZV"];

    const canvas = document.getElementById("screen");
    const context = canvas.getContext("2d", { alpha: false });
    const messages = document.getElementById("messages");
    const stored = document.getElementById("stored");
    const notes = document.getElementById("notes");
    const drop = document.getElementById("drop");
    const fileInput = document.getElementById("file-input");
    const folderInput = document.getElementById("folder-input");
    const latchButtons = [...document.querySelectorAll("#keyrow [data-latch]")];

    const painter = ZvEngine.painter(context);

    // What tests and the benchmark read: frames shown, the key wait, latencies, the end.
    const state = {
        frames: 0, waiting: false, running: false, status: null, phase: "visible",
        keyLatencies: [], startedAt: null, firstFrameAt: null, writes: 0,
    };
    // showPhase paints the frame in one blink phase until the next phase change (tests see both).
    window.zvPage = { state, openHandles, showPhase: phase => paint(phase),
        module: () => session && session.module };

    // The editor's run on one set of files: its module, the files, keys not yet taken, the
    // resolver of its key wait, its frame, when the key being answered came.
    let session = null;
    let latched = 0;

    function fitCanvas() {
        const room = Math.min(window.innerWidth - 16, (window.innerHeight - 120) * DOTS_W / DOTS_H);
        const scale = Math.max(1, Math.floor(room / DOTS_W));
        canvas.style.width = `${DOTS_W * scale}px`;
        canvas.style.height = `${DOTS_H * scale}px`;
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
        if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
        if (session.keyAt !== null) {
            state.keyLatencies.push(performance.now() - session.keyAt);
            session.keyAt = null;
        }
    }

    function clearScreen() {
        painter.reset();
        context.fillStyle = "#000";
        context.fillRect(0, 0, DOTS_W, DOTS_H);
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

    function takeLatched() {
        const mods = latched;
        latched = 0;
        for (const b of latchButtons) b.setAttribute("aria-pressed", "false");
        return mods;
    }

    // After a store: every given file whose bytes changed goes back where it came from, and a
    // file the program wrote beside them (the backup of the save it takes before its first
    // store) is offered as a download, since the page cannot put it beside the player's files.
    function writeBack() {
        const s = session;
        s.writing = s.writing.then(async () => {
            for (const entry of s.entries) {
                const now = s.module.FS.readFile(`${FOLDER}/${entry.name}`);
                if (ZvFiles.sameBytes(now, entry.written || entry.bytes)) continue;
                entry.written = now;
                state.writes += 1;
                const done = await ZvFiles.writeInPlace(entry, now);
                if (done === "written") {
                    entry.bytes = now;
                    note(`Stored into ${entry.name} in place.`);
                    continue;
                }
                if (done === "changed")
                    note(`${entry.name} was changed by something else since the page read it: ` +
                        "it was left as it is. What was stored is offered as a download instead.", "error");
                offerDownload(entry.name, now, `Download the stored ${entry.name}`);
            }
            offerNewFiles(s);
        });
    }

    function offerNewFiles(s) {
        const fs = s.module.FS;
        const given = new Set(s.entries.map(e => e.name));
        for (const name of fs.readdir(FOLDER)) {
            const path = `${FOLDER}/${name}`;
            if (given.has(name) || s.offered.has(name) || !fs.isFile(fs.stat(path).mode)) continue;
            s.offered.add(name);
            offerDownload(name, fs.readFile(path), `Download ${name}, written by the editor beside your files`);
        }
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

    function ended(status) {
        if (!session || state.status !== null) return;
        state.running = false;
        state.waiting = false;
        state.status = status;
        clearTimeout(session.blinkTimer);
        session.blinks = false;
        paint(); // the last frame in its visible phase stays
        drop.hidden = false;
    }

    async function start(entries) {
        if (session && state.running) { // one editor at a time, as on the terminal
            note("The editor is open: leave it (ESC in the slot menu) before giving other files.", "error");
            return;
        }
        messages.replaceChildren();
        notes.replaceChildren();
        stored.replaceChildren();
        const names = entries.map(e => e.name);
        const twice = names.find((name, i) => names.indexOf(name) !== i);
        if (twice !== undefined) { // one would be written back with the other's bytes
            note(`Two of the files are named ${twice}: give only one of them.`, "error");
            return;
        }
        Object.assign(state, { frames: 0, waiting: false, running: true, status: null,
            keyLatencies: [], startedAt: performance.now(), firstFrameAt: null, writes: 0 });
        clearScreen();
        drop.hidden = true;
        const s = { entries, keys: [], wake: null, blinks: false, blinkTimer: 0, keyAt: null,
            writing: Promise.resolve(), module: null, frame: null, offered: new Set() };
        session = s;
        try {
            s.module = await ZvEngine.startEditor(moduleFor(s));
        } catch (e) {
            note(`The editor could not be started in this browser: ${e.message}`, "error");
            state.running = false;
            drop.hidden = false;
            return;
        }
        const fs = s.module.FS;
        fs.mkdir(FOLDER);
        for (const entry of entries) fs.writeFile(`${FOLDER}/${entry.name}`, entry.bytes);
        // The program runs in the folder of the files, as the terminal program is run in
        // the player's folder; a disk image given alone is its PLACE, named as given.
        fs.chdir(FOLDER);
        s.module.callMain(placeOf(entries));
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

    window.addEventListener("keydown", e => {
        if (!acceptsKeys()) return;
        const k = ZvKeys.keyOf(e, ch => session.module._zv_key_for_char(ch));
        if (!k) return;
        e.preventDefault(); // Alt with the arrows would go back in the history, and so on
        sendKey(k.key, k.mods | takeLatched(), e.timeStamp);
    });
    // Alt alone would move the focus to the browser's menu.
    window.addEventListener("keyup", e => { if (e.key === "Alt" && state.running) e.preventDefault(); });

    document.getElementById("keyrow").addEventListener("click", e => {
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
    document.getElementById("keyrow").addEventListener("mousedown", e => e.preventDefault());

    // A picker closed without a choice is no fault; a file that cannot be read (from a picker,
    // the file input or a drop) is.
    function pickerFailed(e) {
        if (e.name !== "AbortError") note(`The files could not be read: ${e.message}`, "error");
    }

    document.getElementById("open-files").addEventListener("click", async () => {
        if (typeof window.showOpenFilePicker !== "function") return fileInput.click();
        try {
            await openHandles(await window.showOpenFilePicker({ multiple: true }));
        } catch (e) {
            pickerFailed(e);
        }
    });
    document.getElementById("open-folder").addEventListener("click", async () => {
        if (typeof window.showDirectoryPicker !== "function") return folderInput.click();
        try {
            await openHandles([await window.showDirectoryPicker({ mode: "readwrite" })]);
        } catch (e) {
            pickerFailed(e);
        }
    });
    for (const input of [fileInput, folderInput])
        input.addEventListener("change", async () => {
            try {
                const entries = await ZvFiles.fromFileList(input.files);
                input.value = "";
                await start(entries);
            } catch (e) {
                pickerFailed(e);
            }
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

    window.addEventListener("resize", fitCanvas);
    fitCanvas();
    clearScreen();
    canvas.focus();
})();
