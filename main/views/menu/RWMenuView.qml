import QtQuick
import Roamwise.Ui

// The menu's content: a column of rows on a rounded glass card with a soft
// shadow, inside a clear margin that leaves the shadow room. The card takes the
// width of its widest row, never less than 261.
Item {
    id: root

    /// The rows, one map each, as the menu hands them out.
    property var rows: []
    /// The clear margin round the card: top, leading, bottom, trailing.
    property var pad: ({ top: 10, leading: 30, bottom: 50, trailing: 30 })
    /// The card in this item's coordinates.
    readonly property rect cardRect: Qt.rect(card.x, card.y, card.width, card.height)

    /// A row with an action was clicked.
    signal chosen(int index)

    readonly property real minimumCardWidth: 261
    readonly property real insetLeading: 5
    readonly property real insetTrailing: 4
    readonly property real insetVertical: 14

    // Every row is as wide as the widest one wants to be.
    readonly property real rowWidth: {
        let widest = minimumCardWidth - insetLeading - insetTrailing;
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i);
            if (item)
                widest = Math.max(widest, item.implicitWidth);
        }
        return widest;
    }

    implicitWidth: pad.leading + card.width + pad.trailing
    implicitHeight: pad.top + card.height + pad.bottom

    ShadowBox {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        cornerRadius: 27
        color: "black"
        opacity: Glass.hasLiquidGlass ? 0.18 : 0.30
        // A standard deviation, half a CSS blur of the same look.
        blurRadius: 9
        offsetY: 14
        // The card is see-through: the shadow must not darken it from below.
        knockout: true
    }

    Item {
        id: card
        objectName: "card"
        x: root.pad.leading
        y: root.pad.top
        width: root.rowWidth + root.insetLeading + root.insetTrailing
        height: column.height + 2 * root.insetVertical

        GlassBackground {
            anchors.fill: parent
            cornerRadius: 27
            clear: false
            fallback: Glass.Menu
        }

        Column {
            id: column
            x: root.insetLeading
            y: root.insetVertical
            spacing: 1

            Repeater {
                id: repeater
                model: root.rows

                Loader {
                    id: slot
                    objectName: "row" + index
                    required property var modelData
                    required property int index
                    width: root.rowWidth
                    sourceComponent: modelData.separator ? separator : rowView

                    Component {
                        id: rowView
                        RWRowView {
                            row: slot.modelData
                            onChosen: root.chosen(slot.index)
                        }
                    }
                }
            }
        }
    }

    // 5.5 above and below a one-point line, inset 25 on the leading and 24 on
    // the trailing side.
    Component {
        id: separator
        Item {
            objectName: "separator"
            implicitHeight: 12
            Rectangle {
                x: 25
                y: 5.5
                width: parent.width - 25 - 24
                height: 1
                color: Qt.rgba(1, 1, 1, 0.2)
            }
        }
    }
}
