import QtQuick
import Roamwise.Ui

// One row of the menu: check column, title with an optional subtitle, then at
// the right edge an optional trailing text and chevron. A row with an action
// lights up under the pointer and is chosen with a click; one without is a label.
// Tab, Up and Down go from row to row with an action, which lights up and wears
// the focus ring; Enter or Space chooses it. Assistive tools read a row as a menu
// item (a checkable one for a switch) and a label as text.
Item {
    id: root

    /// The row: title, check, toggle, trailing, subtitle, chevron, dim, bold,
    /// accent, and enabled (it has an action).
    required property var row
    /// The row was clicked and has an action.
    signal chosen()

    readonly property bool hasSubtitle: row.subtitle !== undefined
    readonly property bool hasTrailing: row.trailing !== undefined
    /// Highlighted: under the pointer or the keyboard, and something to choose.
    readonly property bool active: (hover.containsMouse || activeFocus) && row.enabled === true

    readonly property color orange: Qt.rgba(0.93, 0.39, 0.20, 1)
    readonly property real leadingMargin: 9
    readonly property real trailingMargin: 23
    readonly property real minimumSpace: 24

    activeFocusOnTab: row.enabled === true
    Accessible.role: row.enabled === true ? Accessible.MenuItem : Accessible.StaticText
    Accessible.name: hasTrailing ? row.title + " " + row.trailing : row.title
    Accessible.description: hasSubtitle ? String(row.subtitle) : ""
    Accessible.focusable: row.enabled === true
    Accessible.checkable: row.toggle === true
    Accessible.checked: row.check === true
    Accessible.onPressAction: {
        if (root.row.enabled === true)
            root.chosen();
    }
    Keys.onReturnPressed: root.chosen()
    Keys.onEnterPressed: root.chosen()
    Keys.onSpacePressed: root.chosen()
    Keys.onDownPressed: root.nextItemInFocusChain(true).forceActiveFocus()
    Keys.onUpPressed: root.nextItemInFocusChain(false).forceActiveFocus()

    implicitHeight: hasSubtitle ? 44 : 27
    implicitWidth: leadingMargin + group.implicitWidth + minimumSpace + end.implicitWidth
                   + trailingMargin

    // The highlight: a capsule over the whole row.
    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: root.active ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }

    FocusRing {
        visible: root.activeFocus
        controlRadius: root.height / 2
    }

    Row {
        id: group
        objectName: "group"
        x: root.leadingMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        opacity: root.active || !root.row.dim ? 1.0 : 0.4

        readonly property color ink: root.row.accent && !root.active ? root.orange : "white"

        Text {
            objectName: "check"
            width: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.row.check ? "✓" : " "
            textFormat: Text.PlainText
            Accessible.ignored: true
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: group.ink
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                objectName: "title"
                text: root.row.title
                textFormat: Text.PlainText
                Accessible.ignored: true
                font.pixelSize: 14
                font.weight: root.row.bold ? Font.Medium : Font.Normal
                color: group.ink
            }
            Text {
                objectName: "subtitle"
                visible: root.hasSubtitle
                // One line: the note comes from the network and may hold breaks.
                text: root.hasSubtitle ? String(root.row.subtitle).replace(/\s+/g, " ") : ""
                textFormat: Text.PlainText
                Accessible.ignored: true
                width: Math.min(190, implicitWidth)
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, root.active ? 0.75 : 0.4)
            }
        }
    }

    Row {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: root.trailingMargin
        anchors.verticalCenter: parent.verticalCenter

        Text {
            objectName: "trailing"
            visible: root.hasTrailing
            anchors.verticalCenter: parent.verticalCenter
            text: root.hasTrailing ? root.row.trailing : ""
            textFormat: Text.PlainText
            Accessible.ignored: true
            font.pixelSize: 14
            color: "white"
            opacity: root.active ? 1.0 : 0.45
        }
        Text {
            objectName: "chevron"
            visible: root.row.chevron === true
            anchors.verticalCenter: parent.verticalCenter
            text: "›"
            textFormat: Text.PlainText
            Accessible.ignored: true
            font.pixelSize: 16
            color: "white"
            opacity: root.active ? 1.0 : 0.45
        }
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: {
            if (root.row.enabled === true)
                root.chosen();
        }
    }
}
