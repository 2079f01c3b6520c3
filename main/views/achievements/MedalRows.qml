import QtQuick
import Roamwise.Achievements
import Roamwise.Medals

// Medal cards in rows of up to five, 22 points apart both ways, the block of
// rows at the leading edge or centred. A narrower width (a tiling desktop's
// tile, say) takes fewer cards a row rather than cutting the last ones off.
// Each card's flags come from the celebration: hidden while pending, sparks
// while in burst, the badge while fresh.
//
// Cards belong to medals, not to places: a new list only adds, removes, moves
// or updates the cards it must, so a medal that arrives mid-reveal leaves the
// other cards' springs and sparks where they are.
Item {
    id: rows

    /// {id, date} per medal, in order.
    property var items: []
    /// Rows hug the leading edge (true) or are centred (false).
    property bool leading: true
    property QtObject celebration
    property bool ru: false

    readonly property real gap: 22
    /// MedalCard's width.
    readonly property real cardWidth: 112
    /// Five at most, as designed; one at least, however narrow.
    readonly property int perRow: Math.max(1, Math.min(5, Math.floor((width + gap)
                                                                      / (cardWidth + gap))))

    implicitHeight: block.height
    height: implicitHeight

    onItemsChanged: follow()
    Component.onCompleted: follow()

    // Makes cards agree with items, one medal at a time.
    function follow() {
        const wanted = rows.items ? rows.items : []
        const ids = wanted.map(item => item.id)
        for (let i = cards.count - 1; i >= 0; --i) {
            if (ids.indexOf(cards.get(i).medal) < 0)
                cards.remove(i)
        }
        for (let i = 0; i < wanted.length; ++i) {
            let at = -1
            for (let j = i; j < cards.count; ++j) {
                if (cards.get(j).medal === wanted[i].id) {
                    at = j
                    break
                }
            }
            if (at < 0)
                cards.insert(i, {medal: wanted[i].id, earned: wanted[i].date})
            else if (at !== i)
                cards.move(at, i, 1)
            if (cards.get(i).earned !== wanted[i].date)
                cards.setProperty(i, "earned", wanted[i].date)
        }
    }

    ListModel {
        id: cards
    }

    Grid {
        id: block
        x: rows.leading ? 0 : Math.max(0, (rows.width - width) / 2)
        columns: rows.perRow
        spacing: rows.gap

        Repeater {
            model: cards

            MedalCard {
                required property string medal
                required property string earned
                objectName: "card_" + medal
                def: MedalCatalog.def(medal, rows.ru)
                date: earned
                hidden: rows.celebration.pending.indexOf(medal) >= 0
                burst: rows.celebration.burst.indexOf(medal) >= 0
                isNew: rows.celebration.fresh.indexOf(medal) >= 0
                ru: rows.ru
            }
        }
    }
}
