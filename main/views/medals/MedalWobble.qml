import QtQuick
import Roamwise.Medals

// Makes its content hop when the pointer comes onto it, once per stay of the
// pointer. Its whole rectangle counts as the medal, not only the painted shape,
// and the rectangle stays put while the content hops.
Item {
    id: root

    /// Which hover animation plays; the cards use 4, the hop (the only one there is).
    property int variant: 4
    /// The content's vertical offset now; negative is up.
    readonly property alias lift: hop.lift
    /// The hop has been played for this stay of the pointer.
    readonly property alias busy: hop.busy
    default property alias content: holder.data

    /// Plays the hop now.
    function kick() {
        hop.kick();
    }

    MedalHop {
        id: hop
    }

    Item {
        id: holder
        anchors.fill: parent
        transform: Translate {
            y: hop.lift
        }
    }

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? hop.pointerInside() : hop.pointerLeft()
        onPointChanged: {
            if (hovered)
                hop.pointerInside();
        }
    }
}
