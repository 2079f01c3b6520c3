import QtQuick
import Roamwise.Achievements
import Roamwise.Medals

// Medal cards in rows of five, 22 points apart both ways, the block of rows at
// the leading edge or centred. Each card's flags come from the celebration:
// hidden while pending, sparks while in burst, the badge while fresh.
Item {
    id: rows

    /// {id, date} per medal, in order.
    property var items: []
    /// Rows hug the leading edge (true) or are centred (false).
    property bool leading: true
    property QtObject celebration
    property bool ru: false

    readonly property int perRow: 5
    readonly property real gap: 22

    implicitHeight: block.height
    height: implicitHeight

    Column {
        id: block
        x: rows.leading ? 0 : Math.max(0, (rows.width - width) / 2)
        spacing: rows.gap

        Repeater {
            model: Math.ceil(rows.items.length / rows.perRow)

            Row {
                id: row
                required property int index
                spacing: rows.gap

                Repeater {
                    model: rows.items.slice(row.index * rows.perRow, (row.index + 1) * rows.perRow)

                    MedalCard {
                        required property var modelData
                        objectName: "card_" + modelData.id
                        def: MedalCatalog.def(modelData.id, rows.ru)
                        date: modelData.date
                        hidden: rows.celebration.pending.indexOf(modelData.id) >= 0
                        burst: rows.celebration.burst.indexOf(modelData.id) >= 0
                        isNew: rows.celebration.fresh.indexOf(modelData.id) >= 0
                        ru: rows.ru
                    }
                }
            }
        }
    }
}
