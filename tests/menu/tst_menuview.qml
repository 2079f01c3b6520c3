import QtQuick
import QtTest
import Roamwise.Menu

Item {
    width: 500
    height: 560

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // A row map as the menu hands it out: every flag present, optional texts only
    // when given.
    function row(fields) {
        const r = { title: "", check: false, separator: false, dim: false, bold: false,
                    accent: false, chevron: false, enabled: false };
        for (const k in fields)
            r[k] = fields[k];
        return r;
    }

    readonly property string longNote:
        "Calmer remarks, a faster chart window for long histories, and fewer wake-ups at night"
    readonly property var fullRows: [
        row({ title: "Today · 0.00 km (0 m)", bold: true }),
        row({ separator: true }),
        row({ title: "Chart", enabled: true }),
        row({ title: "Achievements", trailing: "+3", enabled: true }),
        row({ title: "Update to 9.9", subtitle: longNote, chevron: true, enabled: true }),
        row({ title: "Notifications", check: true, enabled: true }),
        row({ title: "Orange", accent: true, enabled: true }),
        row({ title: "Label", accent: true, dim: true }),
        row({ title: "Quit", dim: true, enabled: true })
    ]

    RWMenuView {
        id: view
        rows: fullRows
    }

    // For rows of a single test: never shown, so the pointer over the view above
    // is never over rows that appear beneath it without moving.
    RWMenuView {
        id: other
        visible: false
    }

    SignalSpy {
        id: chosenSpy
        target: view
        signalName: "chosen"
    }

    TestCase {
        name: "RWMenuView"
        when: windowShown

        readonly property color orange: Qt.rgba(0.93, 0.39, 0.20, 1)

        function slot(i, menu) {
            return findChild(menu || view, "row" + i)
        }
        function rowView(i, menu) {
            return slot(i, menu).item
        }
        function part(i, name, menu) {
            return findChild(rowView(i, menu), name)
        }
        function card(menu) {
            return findChild(menu || view, "card")
        }
        function park() {
            // Two moves: a move to where the pointer already is changes nothing.
            mouseMove(view, view.width - 2, view.height - 2)
            mouseMove(view, view.width - 3, view.height - 3)
            for (let i = 0; i < view.rows.length; ++i)
                if (rowView(i).active !== undefined)
                    tryVerify(() => !rowView(i).active, 1000, "row " + i + " still lit")
        }
        // Colours held as 8 bits a channel against ones given as fractions.
        function sameColour(actual, expected, what) {
            const a = Qt.color(actual)
            const e = Qt.color(expected)
            verify(Math.abs(a.r - e.r) < 0.003 && Math.abs(a.g - e.g) < 0.003
                   && Math.abs(a.b - e.b) < 0.003 && Math.abs(a.a - e.a) < 0.003,
                   what + ": " + actual + ", expected " + expected)
        }

        function init() {
            chosenSpy.clear()
            park()
        }

        // Rows 27 high, 44 with a subtitle, separators 12; 1 apart, 14 above and
        // below; every row as wide as the card less its insets of 5 and 4.
        function test_sizes() {
            const heights = [27, 12, 27, 27, 44, 27, 27, 27, 27]
            let total = 0
            for (let i = 0; i < heights.length; ++i) {
                compare(slot(i).height, heights[i], "row " + i)
                compare(slot(i).width, card().width - 9, "row " + i + " width")
                total += heights[i]
            }
            compare(card().height, total + heights.length - 1 + 28)
            compare(card().x, 30)
            compare(card().y, 10)
            compare(view.implicitWidth, 30 + card().width + 30)
            compare(view.implicitHeight, 10 + card().height + 50)
            compare(view.cardRect, Qt.rect(30, 10, card().width, card().height))
        }

        // At least 261 wide, else as wide as the widest row wants.
        function test_width() {
            other.rows = [row({ title: "Chart", enabled: true })]
            compare(card(other).width, 261)
            other.rows = [row({ title: "Chart", enabled: true }),
                          row({ title: "A title far too long for the narrowest card there is",
                                trailing: "12", enabled: true })]
            verify(card(other).width > 261)
            const wide = rowView(1, other)
            compare(card(other).width, wide.implicitWidth + 9)
            // The title is shown whole, and the trailing text keeps its place.
            const title = part(1, "title", other)
            const trailing = part(1, "trailing", other)
            verify(title.mapToItem(wide, title.width, 0).x + 24
                   <= trailing.mapToItem(wide, 0, 0).x + 0.5)
            compare(trailing.mapToItem(wide, trailing.width, 0).x, wide.width - 23)
        }

        // One line, at most 190 wide, cut with an ellipsis, even across line breaks.
        function test_subtitle() {
            const subtitle = part(4, "subtitle")
            verify(subtitle.visible)
            compare(subtitle.width, 190)
            verify(subtitle.truncated)
            compare(subtitle.lineCount, 1)
            verify(!part(2, "subtitle").visible)
            other.rows = [row({ title: "Update to 9.9", subtitle: "First line\nsecond line",
                                enabled: true })]
            compare(part(0, "subtitle", other).lineCount, 1)
            compare(slot(0, other).height, 44)
        }

        function test_separator() {
            const sep = slot(1).item
            compare(sep.objectName, "separator")
            const bar = sep.children[0]
            compare(bar.x, 25)
            compare(bar.y, 5.5)
            compare(bar.height, 1)
            compare(bar.width, sep.width - 25 - 24)
            sameColour(bar.color, Qt.rgba(1, 1, 1, 0.2), "separator")
        }

        function test_check() {
            compare(part(5, "check").text, "✓")
            compare(part(2, "check").text, " ")
            compare(part(5, "check").width, 10)
            compare(part(0, "title").font.weight, Font.Medium)
            compare(part(2, "title").font.weight, Font.Normal)
        }

        // What the pointer over a row changes: the capsule and full opacity for a
        // row with an action; nothing at all for a label.
        function test_hover_data() {
            return [
                { tag: "label", index: 0, lit: false, opacity: 1, ink: "white", litInk: "white" },
                { tag: "chart", index: 2, lit: true, opacity: 1, ink: "white", litInk: "white" },
                { tag: "accent", index: 6, lit: true, opacity: 1, ink: orange, litInk: "white" },
                { tag: "dim label", index: 7, lit: false, opacity: 0.4, ink: orange,
                  litInk: orange },
                { tag: "dim", index: 8, lit: true, opacity: 0.4, ink: "white", litInk: "white" }
            ]
        }
        function test_hover(data) {
            const r = rowView(data.index)
            const capsule = part(data.index, "capsule")
            const group = part(data.index, "group")
            compare(capsule.color.a, 0)
            fuzzyCompare(group.opacity, data.opacity, 1e-6)
            sameColour(part(data.index, "title").color, data.ink, "title")
            sameColour(part(data.index, "check").color, data.ink, "check")

            mouseMove(r, r.width / 2, r.height / 2)
            tryCompare(r, "active", data.lit)
            fuzzyCompare(capsule.color.a, data.lit ? 0.1 : 0, 0.005)
            compare(capsule.radius, r.height / 2)
            fuzzyCompare(group.opacity, data.lit ? 1 : data.opacity, 1e-6)
            sameColour(part(data.index, "title").color, data.litInk, "lit title")
            park()
            tryCompare(r, "active", false)
        }

        function test_trailingAndChevron() {
            const trailing = part(3, "trailing")
            compare(trailing.text, "+3")
            fuzzyCompare(trailing.opacity, 0.45, 1e-6)
            verify(!part(2, "trailing").visible)
            const chevron = part(4, "chevron")
            verify(chevron.visible)
            compare(chevron.text, "›")
            verify(!part(3, "chevron").visible)
            const r = rowView(3)
            mouseMove(r, r.width / 2, r.height / 2)
            tryCompare(trailing, "opacity", 1)
            const subtitle = part(4, "subtitle")
            fuzzyCompare(subtitle.color.a, 0.4, 0.005)
            mouseMove(rowView(4), 40, 22)
            tryVerify(() => Math.abs(subtitle.color.a - 0.75) < 0.005, 1000, "subtitle lit")
            fuzzyCompare(chevron.opacity, 1, 1e-6)
        }

        // A click chooses a row with an action and only such a row.
        function test_click_data() {
            return [
                { tag: "label", index: 0, chosen: false },
                { tag: "separator", index: 1, chosen: false },
                { tag: "chart", index: 2, chosen: true },
                { tag: "update", index: 4, chosen: true },
                { tag: "dim label", index: 7, chosen: false },
                { tag: "quit", index: 8, chosen: true }
            ]
        }
        function test_click(data) {
            const target = slot(data.index)
            // As a pointer does: over the row first, then the click.
            mouseMove(target, target.width / 2, target.height / 2)
            mouseClick(target, target.width / 2, target.height / 2)
            compare(chosenSpy.count, data.chosen ? 1 : 0)
            if (data.chosen)
                compare(chosenSpy.signalArguments[0][0], data.index)
        }
    }
}
