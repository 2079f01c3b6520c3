import QtQuick
import Roamwise.Ui
import Roamwise.Bubble

// The scene tst_uishots photographs: the period capsule on the black chart
// window, the panel backdrop over black and over a busy desktop, a card
// casting its shadow on a light ground, and a remark bubble over a light
// desktop, all of its window shown.
Rectangle {
    width: 360
    height: 500
    color: "black"

    CapsuleSegments {
        objectName: "capsule"
        x: 30
        y: 24
        width: 300
        titles: ["D", "W", "M", "6M", "Y"]
        background: "#1c1c1e"
        selection: 1
    }

    GlassBackground {
        objectName: "panelOnBlack"
        x: 20
        y: 90
        width: 150
        height: 140
        cornerRadius: 14
        Text {
            anchors.centerIn: parent
            text: "1.24 km"
            color: "white"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    // A desktop with windows, wallpaper and text behind the panel.
    Item {
        objectName: "desktop"
        x: 190
        y: 90
        width: 150
        height: 140
        clip: true
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#f0a030" }
                GradientStop { position: 0.5; color: "#3080e0" }
                GradientStop { position: 1; color: "#e8e8e8" }
            }
        }
        Repeater {
            model: 12
            Rectangle {
                required property int index
                x: (index * 37) % 140 - 10
                y: (index * 53) % 130 - 10
                width: 40
                height: 22
                color: ["#ffffff", "#202020", "#40c060", "#d04040"][index % 4]
            }
        }
        Text {
            x: 6
            y: 110
            text: "Documents  Music  Pictures"
            color: "black"
        }
        GlassBackground {
            objectName: "panelOnDesktop"
            anchors.fill: parent
            anchors.margins: 14
            cornerRadius: 14
            fallback: Glass.Hud
            Text {
                anchors.centerIn: parent
                text: "1.24 km"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }
    }

    Rectangle {
        x: 20
        y: 245
        width: 320
        height: 100
        radius: 10
        color: "#c7c7cc"

        ShadowBox {
            anchors.fill: card
            cornerRadius: card.radius
            color: "black"
            opacity: 0.5
            blurRadius: 12
            offsetY: 6
        }
        Rectangle {
            id: card
            objectName: "card"
            x: 40
            y: 14
            width: 240
            height: 40
            radius: 10
            color: "white"
        }
    }

    Rectangle {
        objectName: "bubbleGround"
        x: 20
        y: 355
        width: 320
        height: 140
        color: "#d8d8dc"

        BubbleView {
            objectName: "bubble"
            isLiquid: false
            model: QtObject {
                objectName: "remark"
                property string text: "1.24 km today"
                property int phase: 0
            }
        }
    }
}
