import QtQuick
import Roamwise.Ui

// The bars of one summary over a time axis, with kilometre ticks at the trailing
// edge. Pointing at a bar lights it up and shows its value above it; so do Left
// and Right while the chart has the keyboard focus. Every position comes from
// the model; this only draws.
Item {
    id: chart

    required property QtObject model

    readonly property color orange: Qt.rgba(0.93, 0.39, 0.20, 1)
    readonly property color hoverColor: Qt.rgba(1.0, 0.557, 0.118, 1)
    readonly property color unitColor: Qt.rgba(0.557, 0.557, 0.576, 1)
    readonly property var hover: model.hover
    readonly property bool hovering: hover.x !== undefined

    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: model.chartName
    Accessible.focusable: true
    Keys.onLeftPressed: model.hoverStep(-1)
    Keys.onRightPressed: model.hoverStep(1)
    // The keyboard's bar goes with the focus, as the pointer's goes when it leaves.
    onActiveFocusChanged: {
        if (!activeFocus)
            model.hoverAt(-1)
    }

    onWidthChanged: model.size = Qt.size(width, height)
    onHeightChanged: model.size = Qt.size(width, height)
    Component.onCompleted: model.size = Qt.size(width, height)

    // Grid lines and tick labels.
    Repeater {
        model: chart.model.ticks
        Item {
            required property var modelData
            Rectangle {
                x: chart.model.plot.x
                y: modelData.y
                width: chart.model.plot.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            Text {
                x: chart.model.plot.right + 6
                y: modelData.y - height / 2
                text: modelData.text
                color: chart.unitColor
                font.pixelSize: 10
                Accessible.ignored: true
            }
        }
    }

    // The glow under the hovered bar.
    ShadowBox {
        visible: chart.hovering
        x: chart.hovering ? chart.hover.x : 0
        y: chart.hovering ? chart.hover.y : 0
        width: chart.hovering ? chart.hover.width : 0
        height: chart.hovering ? chart.hover.height : 0
        color: Qt.rgba(chart.hoverColor.r, chart.hoverColor.g, chart.hoverColor.b, 0.4)
        cornerRadius: Math.min(3, width / 4)
        // A standard deviation, half a CSS blur of the same look.
        blurRadius: 4
        offsetY: 12
    }

    Repeater {
        model: chart.model.bars
        Rectangle {
            required property var modelData
            objectName: "bar"
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            color: modelData.hovered ? chart.hoverColor : chart.orange
            radius: Math.min(3, width / 4)
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.name
            Accessible.selected: modelData.hovered
        }
    }

    // Time labels under the plot.
    Repeater {
        model: chart.model.labels
        Text {
            required property var modelData
            x: modelData.x - width / 2
            y: chart.model.plot.bottom + 6
            text: modelData.text
            color: chart.unitColor
            font.pixelSize: 11
            Accessible.ignored: true
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onEntered: chart.model.hoverAt(mouseX)
        onPositionChanged: mouse => chart.model.hoverAt(mouse.x)
        onExited: chart.model.hoverAt(-1)
    }

    // Round the plot while the keyboard moves between the bars.
    Item {
        x: chart.model.plot.x
        y: chart.model.plot.y
        width: chart.model.plot.width
        height: chart.model.plot.height
        FocusRing {
            visible: chart.activeFocus
            controlRadius: 6
        }
    }

    // The value above the hovered bar; it never takes the pointer.
    Row {
        visible: chart.hovering
        Accessible.ignored: true
        spacing: 6
        x: chart.hovering ? chart.hover.labelX - width / 2 : 0
        y: chart.hovering ? chart.hover.labelY - height / 2 : 0

        Text {
            id: hoverValue
            text: chart.hovering ? chart.hover.value : ""
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            // The lit bar and the chart's name say it.
            Accessible.ignored: true
        }
        Text {
            text: chart.model.unit
            color: chart.unitColor
            font.pixelSize: 12
            font.weight: Font.DemiBold
            Accessible.ignored: true
            y: hoverValue.baselineOffset - baselineOffset
        }
    }
}
