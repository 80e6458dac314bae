// The page's way into the program (zvedit.js, zvedit.wasm): the program compiled once as it
// streams in, the editor's modules made from it, its frames put by changed rectangles, and the
// command line, the demo save and the screen's text beside the editor. See ENGINE.md.
"use strict";

(() => {
    const DOTS_W = 640;
    const DOTS_H = 400;
    const RGBA_BYTES = 4;
    const FRAME_BYTES = DOTS_W * DOTS_H * RGBA_BYTES;
    const FOLDER = "/work"; // a command's working folder
    const DEMO_NAMES = ["SAVEDATA.ZV", "FONT.ZV"];
    // The two programs: the editor, loaded with the page, and the command line beside it,
    // loaded when first asked for. NAME.js makes a module (its factory), NAME.wasm is the
    // program, NAME-wasm.js the same as base64 for file://.
    const PROGRAMS = {
        zvedit: () => self.createZvedit,
        zvcommands: () => self.createZvcommands,
    };

    function loadScript(src) {
        return new Promise((resolve, reject) => {
            const s = document.createElement("script");
            s.src = src;
            s.onload = resolve;
            s.onerror = () => reject(new Error(`${src} could not be loaded`));
            document.head.append(s);
        });
    }

    async function compileEmbedded(name) {
        if (!self.zvWasm || typeof self.zvWasm[name] !== "string") await loadScript(`${name}-wasm.js`);
        const text = atob(self.zvWasm[name]);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        return WebAssembly.compile(bytes);
    }

    async function compileFetched(name) {
        const url = `${name}.wasm`;
        if (typeof WebAssembly.compileStreaming === "function") {
            try {
                return await WebAssembly.compileStreaming(fetch(url));
            } catch (e) {
                // A host that sends the file as another type: read it whole instead.
            }
        }
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
        return WebAssembly.compile(await response.arrayBuffer());
    }

    // From file:// browsers fetch no .wasm: the program comes as a script. Elsewhere it is
    // fetched, and the script stands in only when the fetch fails.
    async function compile(name) {
        if (location.protocol === "file:") return { wasm: await compileEmbedded(name), from: "script" };
        try {
            return { wasm: await compileFetched(name), from: "stream" };
        } catch (e) {
            try {
                return { wasm: await compileEmbedded(name), from: "script" };
            } catch (e2) {
                throw new Error(`the program could not be loaded (${e.message}; ${e2.message})`);
            }
        }
    }

    // Each program compiled once, the editor at once; each module made from it.
    const compiled = {};
    function program(name) {
        if (!compiled[name]) {
            const loaded = typeof PROGRAMS[name]() === "function" ? Promise.resolve() : loadScript(`${name}.js`);
            compiled[name] = Promise.all([compile(name), loaded]).then(([c]) => c);
            compiled[name].catch(() => {}); // reported to whoever waits on it
        }
        return compiled[name];
    }
    const ready = program("zvedit").then(() => undefined);
    ready.catch(() => {}); // the page hears of a failure where it waits

    // A module of a program from its compiled WebAssembly, with the page's hooks.
    async function instantiate(name, hooks) {
        const { wasm } = await program(name);
        return new Promise((resolve, reject) => {
            PROGRAMS[name]()({
                ...hooks,
                instantiateWasm(imports, done) {
                    WebAssembly.instantiate(wasm, imports).then(instance => done(instance, wasm), reject);
                    return {};
                },
            }).then(resolve, reject);
        });
    }

    // A program beside the editor: what it prints is kept, nothing reaches the page.
    function instantiateTool(name) {
        const ignore = () => {};
        return instantiate(name, { print: ignore, printErr: ignore });
    }

    // --- Frames ---

    // The canvas shows one frame in one phase; a frame's rectangles are relative to the frame
    // before it, so a frame that does not follow the one shown is put whole. The visible dots
    // are the whole frame's, the hidden ones only inside its blinking rectangles: a hidden
    // phase is the visible dots with those put over them.
    function painter(context) {
        const WHOLE = [{ x: 0, y: 0, w: DOTS_W, h: DOTS_H }];
        const NONE = [];
        let shown = null; // {frame, phase}
        const images = new Map(); // address -> ImageData over the module's memory
        let buffer = null;

        function imageAt(module, address) {
            if (module.HEAPU8.buffer !== buffer) { // the memory grew and moved
                buffer = module.HEAPU8.buffer;
                images.clear();
            }
            let image = images.get(address);
            if (!image) {
                image = new ImageData(new Uint8ClampedArray(buffer, address, FRAME_BYTES), DOTS_W, DOTS_H);
                images.set(address, image);
            }
            return image;
        }

        // The rectangles to put of each phase's dots, the visible first.
        function rectsFor(frame, phase) {
            const hidden = phase === "hidden" ? frame.blink : NONE;
            if (!shown || shown.frame.module !== frame.module) return { visible: WHOLE, hidden };
            if (shown.frame === frame) {
                if (shown.phase === phase) return { visible: NONE, hidden: NONE };
                return { visible: phase === "visible" ? frame.blink : NONE, hidden };
            }
            if (shown.frame.seq + 1 !== frame.seq) return { visible: WHOLE, hidden };
            const back = shown.phase === "hidden" && phase === "visible" ? frame.blink : NONE;
            return { visible: back.length > 0 ? frame.dirty.concat(back) : frame.dirty, hidden };
        }

        function put(module, address, rects) {
            if (rects.length === 0) return;
            const image = imageAt(module, address);
            for (const r of rects) context.putImageData(image, 0, 0, r.x, r.y, r.w, r.h);
        }

        return {
            paint(module, frame, phase = "visible") {
                frame.module = frame.module || module;
                const p = frame.hidden ? phase : "visible";
                const rects = rectsFor(frame, p);
                put(module, frame.visible, rects.visible);
                put(module, frame.hidden, rects.hidden);
                shown = { frame, phase: p };
                return p;
            },
            reset() {
                shown = null;
                images.clear();
                buffer = null;
            },
        };
    }

    // Numbers the frames of each module in order, for the painter.
    function withFrameNumbers(hooks) {
        let seq = 0;
        return { ...hooks, zvShowFrame: frame => hooks.zvShowFrame(Object.assign(frame, { seq: ++seq })) };
    }

    function startEditor(hooks) {
        return instantiate("zvedit", withFrameNumbers(hooks));
    }

    function screenText(module) {
        return module.UTF8ToString(module._zv_screen_text());
    }

    // --- Beside the editor ---

    function readTree(fs, folder, prefix = "") {
        const files = {};
        for (const name of fs.readdir(folder)) {
            if (name === "." || name === "..") continue;
            const path = `${folder}/${name}`;
            const mode = fs.stat(path).mode;
            if (fs.isDir(mode)) Object.assign(files, readTree(fs, path, `${prefix}${name}/`));
            else if (fs.isFile(mode)) files[`${prefix}${name}`] = fs.readFile(path);
        }
        return files;
    }

    function writeTree(fs, folder, files) {
        fs.mkdir(folder);
        for (const { name, bytes } of files) {
            const parts = name.split("/");
            let at = folder;
            for (const part of parts.slice(0, -1)) {
                at = `${at}/${part}`;
                if (!fs.analyzePath(at).exists) fs.mkdir(at);
            }
            fs.writeFile(`${folder}/${name}`, bytes);
        }
    }

    // The words as the program's zv_command takes them: each NUL-terminated, one after another.
    function putWords(module, words) {
        const encoder = new TextEncoder();
        const parts = words.map(w => encoder.encode(`${w}\0`));
        const size = parts.reduce((n, p) => n + p.length, 0);
        const at = module._malloc(size);
        let offset = at;
        for (const p of parts) {
            module.HEAPU8.set(p, offset);
            offset += p.length;
        }
        return { at, size };
    }

    // `zvedit ARGS...` as the command line runs it, in a program of its own on copies of `files`.
    async function command(args, files) {
        const module = await instantiateTool("zvcommands");
        const fs = module.FS;
        writeTree(fs, FOLDER, files);
        fs.chdir(FOLDER);
        const words = putWords(module, args.map(String));
        const status = module._zv_command(words.at, words.size);
        module._free(words.at);
        const outAt = module._zv_command_out();
        const out = module.HEAPU8.slice(outAt, outAt + module._zv_command_out_size());
        const err = module.UTF8ToString(module._zv_command_err());
        return { status, out, err, files: readTree(fs, FOLDER) };
    }

    async function demoFiles() {
        const module = await instantiateTool("zvedit");
        return DEMO_NAMES.map((name, which) => {
            const at = module._zv_demo_file(which);
            return { name, bytes: module.HEAPU8.slice(at, at + module._zv_demo_size()) };
        });
    }

    // The PLACE words for a set of files: none for the files themselves, the name of a lone disk
    // image, and `folder` before each name when the files are put in a folder of their own.
    function placeWords(place, folder = "") {
        const names = place.map(f => f.name.toUpperCase());
        const image = place.length === 1 && !DEMO_NAMES.some(n => names.includes(n));
        if (image) return [`${folder}${place[0].name}`];
        return folder ? [folder.replace(/\/$/, "")] : [];
    }

    // The PLACE words and, for an image with several folders, the folder picked (`place.path`).
    function placeAndPath(place) {
        const words = placeWords(place);
        return words.length > 0 && place.path ? [...words, place.path] : words;
    }

    function inFolder(files, folder) {
        return files.map(f => ({ name: `${folder}${f.name}`, bytes: f.bytes }));
    }

    async function exportSlot(place, { slot, format = "csv", table }) {
        const OUT = "zvedit-export.out"; // beside the files; no game file has this name
        const args = ["export", ...placeAndPath(place), "--slot", slot, "--format", format];
        if (table) args.push("--table", table);
        args.push("-o", OUT);
        const r = await command(args, place);
        return { status: r.status, bytes: r.files[OUT] || new Uint8Array(), err: r.err };
    }

    // The import's file goes in a folder of its own, so that its name cannot be a game file's.
    async function importFile(place, { slot, name, bytes }) {
        const input = `import/${name}`;
        const args = ["import", ...placeAndPath(place), "--slot", slot];
        args.push(...(placeWords(place).length > 0 ? ["--", input] : [input]));
        const r = await command(args, [...place, { name: input, bytes }]);
        const given = new Map(place.map(f => [f.name, f.bytes]));
        const changed = {};
        for (const [name, now] of Object.entries(r.files)) {
            if (name.startsWith("import/")) continue;
            const before = given.get(name);
            if (!before || before.length !== now.length || before.some((b, i) => b !== now[i]))
                changed[name] = now;
        }
        const text = new TextDecoder().decode(r.out);
        return { status: r.status, out: text, err: r.err, changed };
    }

    async function diff(placeA, placeB, { slots = [] } = {}) {
        const args = ["diff", ...placeWords(placeA, "a/"), ...placeWords(placeB, "b/")];
        for (const s of slots) args.push("--slot", s);
        const r = await command(args, [...inFolder(placeA, "a/"), ...inFolder(placeB, "b/")]);
        return { status: r.status, out: new TextDecoder().decode(r.out), err: r.err };
    }

    window.ZvEngine = {
        ready, startEditor, painter, screenText, demoFiles, command, exportSlot, importFile, diff,
        // Where the program came from ("stream" or "script"), for the tests.
        loadedFrom: name => program(name).then(c => c.from),
    };
})();
