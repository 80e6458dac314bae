// The player's files: taken from a file picker, a folder picker or a drop, each with the handle
// to write it back through where the browser gives one (the File System Access API); and the
// write-back of whatever a store changed.
"use strict";

const ZvFiles = (() => {
    // An entry: { name, bytes (Uint8Array as last written back), handle (or null) }.
    async function fromFile(file, handle = null) {
        return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()), handle };
    }

    async function fromFileHandle(handle) {
        return fromFile(await handle.getFile(), handle);
    }

    // The files of a folder itself (the program looks in no folder below it).
    async function fromDirectoryHandle(dir) {
        const entries = [];
        for await (const handle of dir.values())
            if (handle.kind === "file") entries.push(await fromFileHandle(handle));
        return entries;
    }

    async function fromHandles(handles) {
        const entries = [];
        for (const h of handles) {
            if (!h) continue;
            if (h.kind === "directory") entries.push(...await fromDirectoryHandle(h));
            else entries.push(await fromFileHandle(h));
        }
        return entries;
    }

    // A file input's files; from a folder input only those at the folder's top.
    async function fromFileList(files) {
        const entries = [];
        for (const f of files) {
            const depth = (f.webkitRelativePath || f.name).split("/").length;
            if (depth <= 2) entries.push(await fromFile(f));
        }
        return entries;
    }

    function readEntries(reader) {
        return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    }

    // A dropped folder where there are no handles: its files through the older entry API.
    async function fromDroppedEntry(entry) {
        if (entry.isFile) return [await fromFile(await new Promise((ok, fail) => entry.file(ok, fail)))];
        const entries = [];
        const reader = entry.createReader();
        for (let batch = await readEntries(reader); batch.length > 0; batch = await readEntries(reader))
            for (const e of batch)
                if (e.isFile) entries.push(...await fromDroppedEntry(e));
        return entries;
    }

    // What a drop holds. Every item is asked for while the drop event lasts: the browser
    // empties the list once it is over.
    async function fromDrop(dataTransfer) {
        const items = [...dataTransfer.items].filter(i => i.kind === "file");
        if (items.length > 0 && typeof items[0].getAsFileSystemHandle === "function")
            return fromHandles(await Promise.all(items.map(i => i.getAsFileSystemHandle())));
        const entries = items.map(i => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
        if (entries.every(e => e)) {
            const out = [];
            for (const e of entries) out.push(...await fromDroppedEntry(e));
            return out;
        }
        return fromFileList(dataTransfer.files);
    }

    // The byte ranges [start, end) where two files of the same length differ.
    function changedRuns(before, after) {
        const runs = [];
        let i = 0;
        while (i < after.length) {
            if (before[i] === after[i]) { ++i; continue; }
            const start = i;
            while (i < after.length && before[i] !== after[i]) ++i;
            runs.push([start, i]);
        }
        return runs;
    }

    function sameBytes(a, b) {
        if (a.length !== b.length) return false;
        for (let i = 0; i < a.length; ++i)
            if (a[i] !== b[i]) return false;
        return true;
    }

    // Write only the bytes that changed into the picked file itself: "written"; "unavailable"
    // when the browser gives no way to (no handle, no permission to write, a failed write,
    // which leaves the file as it was); "changed" when the file no longer holds what the page
    // read or last wrote (something else wrote it meanwhile), which is left alone.
    async function writeInPlace(entry, bytes) {
        if (!entry.handle || typeof entry.handle.createWritable !== "function") return "unavailable";
        let writable = null;
        try {
            if (entry.handle.requestPermission &&
                await entry.handle.requestPermission({ mode: "readwrite" }) !== "granted")
                return "unavailable";
            const now = new Uint8Array(await (await entry.handle.getFile()).arrayBuffer());
            if (!sameBytes(now, entry.bytes)) return "changed";
            writable = await entry.handle.createWritable({ keepExistingData: true });
            const runs = bytes.length === entry.bytes.length ? changedRuns(entry.bytes, bytes)
                                                             : [[0, bytes.length]];
            for (const [start, end] of runs)
                await writable.write({ type: "write", position: start, data: bytes.subarray(start, end) });
            if (bytes.length < entry.bytes.length) await writable.truncate(bytes.length);
            await writable.close();
            return "written";
        } catch (e) {
            // Nothing written reaches the file before close; the swap file is given up.
            if (writable) await writable.abort().catch(() => {});
            return "unavailable";
        }
    }

    return { fromHandles, fromFileHandle, fromFileList, fromDrop, changedRuns, sameBytes, writeInPlace };
})();
