import QtQuick
import Roamwise.Ui
import Roamwise.Medals

// One cell of the medal rows: the medal with its title and earned date under it
// and, while the medal is new, a small badge in its family's colour. While the
// medal waits for its reveal the card is invisible (yet keeps its place) and its
// medal small and turned; the reveal springs everything into place at once and
// lets a ring of sparks fly.
Item {
    id: card

    /// The medal: a map like MedalCatalog.def() gives.
    property var def: ({})
    /// The earned-date text (or a special medal's note), shown under the title.
    property string date: ""
    /// Not yet revealed.
    property bool hidden: false
    /// Play the ring of sparks.
    property bool burst: false
    /// Show the "New" badge.
    property bool isNew: false
    /// Interface language of the badge.
    property bool ru: false

    // Read as one item: the title, the figure, the day it was earned, and "new".
    Accessible.role: Accessible.ListItem
    Accessible.name: {
        const d = card.def || {}
        const parts = [d.title || ""]
        const figure = [d.value || "", d.unit || ""].join(" ").trim()
        if (figure !== "")
            parts.push(figure)
        if (card.date !== "")
            parts.push(card.date)
        if (card.isNew)
            parts.push(card.ru ? "новая" : "new")
        return parts.join(", ")
    }

    width: 112
    implicitHeight: stack.implicitHeight
    height: implicitHeight
    opacity: Math.max(0, Math.min(1, reveal.value))

    // One spring for every look that hangs on hidden, so they move together. Only
    // the reveal springs: a card that becomes hidden (a new medal waiting for its
    // turn) is gone at once, never seen shrinking away. Set here rather than bound,
    // so that the jump and the target change come in this order.
    SpringValue {
        id: reveal
        objectName: "reveal"
        target: 1
        response: 0.55
        dampingFraction: 0.5
    }

    function applyHidden() {
        reveal.animated = !card.hidden
        reveal.target = card.hidden ? 0 : 1
        reveal.animated = true
    }
    onHiddenChanged: applyHidden()
    Component.onCompleted: applyHidden()

    Column {
        id: stack
        width: card.width
        spacing: 8
        transform: Translate {
            y: 14 * (1 - reveal.value)
        }

        Item {
            id: medalArea
            objectName: "medalArea"
            width: card.width
            height: 96

            MedalWobble {
                id: wobble
                objectName: "wobble"
                width: 96
                height: 96
                anchors.horizontalCenter: parent.horizontalCenter
                scale: 0.25 + 0.75 * reveal.value
                rotation: -25 * (1 - reveal.value)

                MedalArt {
                    objectName: "medal"
                    anchors.fill: parent
                    def: card.def
                    size: 96
                    unitSize: 9
                    labelSpacing: -1
                    start: Qt.point(0.2, 0.1)
                    end: Qt.point(0.8, 0.9)
                }
            }

            Loader {
                objectName: "sparks"
                anchors.centerIn: wobble
                width: 96
                height: 96
                active: card.burst
                sourceComponent: FireflyBurst {}
            }
        }

        Column {
            width: card.width
            spacing: 4

            Text {
                objectName: "title"
                width: card.width
                text: card.def && card.def.title !== undefined ? card.def.title : ""
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }

            Text {
                objectName: "date"
                width: card.width
                visible: card.date !== ""
                text: card.date
                color: Qt.rgba(1, 1, 1, 0.5)
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }

            Rectangle {
                objectName: "badge"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: card.isNew
                width: badgeText.implicitWidth + 14
                height: badgeText.implicitHeight + 4
                radius: height / 2
                color: MedalCatalog.accent(card.def && card.def.kind !== undefined ? card.def.kind : 0)

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: card.ru ? "Новая" : "New"
                    color: "white"
                    font.pixelSize: 10
                    font.bold: true
                    Accessible.ignored: true
                }
            }
        }
    }
}
