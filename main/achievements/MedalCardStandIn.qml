import QtQuick

// Stands in for the medal card until the artwork arrives: a plain disc with the
// value, the title, the date and the badge, honouring the same flags.
Item {
    id: card

    property var def: ({})
    property string date
    property bool hidden: false
    property bool burst: false
    property bool isNew: false
    property bool ru: false
    /// Only the medal, as the empty Today tab shows it.
    property bool artOnly: false

    width: artOnly ? 96 : 112
    height: artOnly ? 96 : column.height
    opacity: hidden ? 0 : 1

    Column {
        id: column
        width: parent.width
        spacing: 8
        transform: Translate { y: card.hidden ? 14 : 0 }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            radius: 48
            color: ["#2a6fd6", "#ed6433", "#7a4fe0", "#2fae84", "#d9a13a"][(card.def && card.def.kind) || 0]
            scale: card.hidden ? 0.25 : 1
            Text {
                anchors.centerIn: parent
                text: (card.def.value || "") + "\n" + (card.def.unit || "")
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                font.pixelSize: card.def.fontSize || 27
                font.weight: Font.Bold
            }
        }
        Text {
            visible: !card.artOnly
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.def.title || ""
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            visible: !card.artOnly && card.date !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.date
            color: "#8e8e93"
            font.pixelSize: 11
        }
        Rectangle {
            visible: !card.artOnly && card.isNew
            anchors.horizontalCenter: parent.horizontalCenter
            width: badge.width + 14
            height: badge.height + 4
            radius: height / 2
            color: "#ed6433"
            Text {
                id: badge
                anchors.centerIn: parent
                text: card.ru ? "Новая" : "New"
                color: "white"
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }
    }
}
