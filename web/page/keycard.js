// The key card beside the screen: which keys do what on the screen in view, told by the
// screen's own text, and what the colours mean.
"use strict";

const ZvKeyCard = (() => {
    // Each card: texts that mark its screen (any one; the first card that matches is shown), its
    // rows. The store prompt comes first: it is printed over the data-kind menu.
    const STEPS = [
        ["\u2190 \u2192", "step the value down / up by 1"],
        ["SHIFT + \u2190 \u2192", "by 10"],
        ["CTRL + \u2190 \u2192", "by 100 (with SHIFT: 1000), on the larger fields"],
        ["GRPH + \u2190 \u2192", "by 10000 (with SHIFT: 100000), on the larger fields"],
    ];
    const CARDS = [
        { id: "store", marks: ["格納しますか"], title: "The store prompt", rows: [
            ["y", "store the slot's changes into the save"],
            ["n", "drop them (the slot is read again next time)"],
        ] },
        { id: "slot", marks: ["変更するセーブデータの番号は"], title: "The slot menu", rows: [
            ["0 - 9", "open that slot"],
            ["ESC", "end the editor"],
        ] },
        { id: "kind", marks: ["変更するデータの番号は"], title: "The data-kind menu", rows: [
            ["1", "cities"], ["2", "rulers"], ["3", "generals"], ["4", "item owners"],
            ["ESC", "leave the slot (the store prompt follows)"],
        ] },
        { id: "owner", marks: ["新しい所有者"], title: "The item's new owner", rows: [
            ["\u2191 \u2193", "move among the generals (and nobody, last)"],
            ["Roll Up / Down", "next / previous page (Page Down / Page Up)"],
            ["Return", "give the item to the one under the cursor"],
            ["ESC", "leave it with its owner"],
        ] },
        { id: "list", marks: ["都市（カナ）", "名    前（", "ア イ テ ム"], title: "A list", rows: [
            ["\u2191 \u2193", "move the cursor a row"],
            ["Roll Up / Down", "next / previous page (Page Down / Page Up)"],
            ["Return", "open the record under the cursor"],
            ["ESC", "back to the data-kind menu"],
        ] },
        { id: "edit", marks: ["(ｶﾅ)"], title: "An edit screen", rows: [
            ["\u2191 \u2193", "the previous / next field"],
            ...STEPS,
            ["\u2190 \u2192", "in a grid: move the cell cursor"],
            ["Space", "in a grid: switch the cell on or off; on a mark: switch it"],
            ["ESC", "close the screen (the changes stay until the store prompt)"],
        ] },
        { id: "records", marks: [], title: "A list or an edit screen", rows: [
            ["\u2191 \u2193", "move the cursor (a row, or a field)"],
            ["Roll Up / Down", "next / previous page (Page Down / Page Up)"],
            ["Return", "open the record under the cursor, or choose"],
            ...STEPS,
            ["Space", "switch the cell under the cursor on or off"],
            ["ESC", "close the screen, back a step"],
        ] },
    ];
    const COLOURS = [
        ["#fff", "white: the record has it"],
        ["#00f", "blue: the record has it not"],
        ["#0ff", "cyan: the cursor, the value being changed"],
    ];
    const MODS = "SHIFT is Shift, CTRL is Ctrl (or Command), GRPH is Alt (Option).";

    function cardFor(text) {
        return CARDS.find(c => c.marks.some(m => text.includes(m))) || CARDS[CARDS.length - 1];
    }

    function render(into, card) {
        if (into.dataset.card === card.id) return;
        into.dataset.card = card.id;
        const doc = into.ownerDocument;
        const title = doc.createElement("p");
        title.textContent = card.title;
        const table = doc.createElement("table");
        for (const [keys, what] of card.rows) {
            const tr = table.insertRow();
            tr.insertCell().textContent = keys;
            tr.insertCell().textContent = what;
        }
        const colours = doc.createElement("table");
        for (const [rgb, what] of COLOURS) {
            const tr = colours.insertRow();
            const swatch = doc.createElement("span");
            swatch.className = "swatch";
            swatch.style.background = rgb;
            tr.insertCell().append(swatch);
            tr.insertCell().textContent = what;
        }
        const mods = doc.createElement("p");
        mods.className = "note";
        mods.textContent = MODS;
        into.replaceChildren(title, table, colours, mods);
    }

    return { CARDS, cardFor, render };
})();
