// The key card beside the screen: which keys do what on the screen in view, told by the
// screen's own text, and what the colours mean.
"use strict";

const ZvKeyCard = (() => {
    // Each card: the text that marks its screen (none: the lists and edit screens), its rows.
    const CARDS = [
        { id: "store", mark: "格納しますか", title: "The store prompt", rows: [
            ["y", "store the slot's changes into the save"],
            ["n", "drop them (the slot is read again next time)"],
        ] },
        { id: "slot", mark: "変更するセーブデータの番号は", title: "The slot menu", rows: [
            ["0 - 9", "open that slot"],
            ["ESC", "end the editor"],
        ] },
        { id: "kind", mark: "変更するデータの番号は", title: "The data-kind menu", rows: [
            ["1", "cities"], ["2", "rulers"], ["3", "generals"], ["4", "item owners"],
            ["ESC", "leave the slot (the store prompt follows)"],
        ] },
        { id: "records", mark: null, title: "A list or an edit screen", rows: [
            ["\u2191 \u2193", "move the cursor (a row, or a field)"],
            ["Roll Up / Down", "next / previous page (Page Down / Page Up)"],
            ["Return", "open the record under the cursor, or choose"],
            ["\u2190 \u2192", "step a value down / up by 1"],
            ["SHIFT + \u2190 \u2192", "by 10"],
            ["CTRL + \u2190 \u2192", "by 100 (with SHIFT: 1000)"],
            ["GRPH + \u2190 \u2192", "by 10000 (with SHIFT: 100000, the largest fields)"],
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
        return CARDS.find(c => c.mark !== null && text.includes(c.mark)) || CARDS[CARDS.length - 1];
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
