import QtQuick
import Roamwise.Frame
import Roamwise.Ui

// Measures one display: by its diagonal, typed in inches, or by a bank card held
// against the screen. Save keeps the width for this display; Reset goes back to
// what the display reports.
SecondaryWindow {
    id: win

    /// A CalibrationModel.
    required property QtObject model

    /// The width measured now, 0 until the user measured something.
    property real candidate: 0

    readonly property color orange: Qt.rgba(0.93, 0.39, 0.20, 1)
    readonly property color grey: "#8e8e93"

    title: model.title
    ru: model.ru
    width: 640
    height: 540
    minimumWidth: 560
    minimumHeight: 540

    Column {
        x: 29
        y: win.titleAreaHeight + 8
        width: win.width - 58
        spacing: 6

        Text {
            objectName: "headline"
            text: win.model.headline
            color: "white"
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "status"
            text: win.model.status
            color: win.grey
            font.pixelSize: 15
            font.weight: Font.DemiBold
            width: parent.width
            wrapMode: Text.WordWrap
        }

        Item { width: 1; height: 18 }

        Text {
            text: win.model.ru ? "ДИАГОНАЛЬ" : "DIAGONAL"
            color: win.grey
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Row {
            spacing: 10
            Rectangle {
                width: 110
                height: 36
                radius: 8
                color: Qt.rgba(28 / 255, 28 / 255, 30 / 255, 1)
                border.color: diagonal.activeFocus ? win.orange : Qt.rgba(1, 1, 1, 0.12)
                border.width: 1
                TextInput {
                    id: diagonal
                    objectName: "diagonal"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: TextInput.AlignVCenter
                    color: "white"
                    selectionColor: win.orange
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    maximumLength: 6
                    // The quickest way: type the diagonal as the window opens.
                    focus: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Accessible.role: Accessible.EditableText
                    Accessible.name: win.model.ru ? "Диагональ в дюймах" : "Diagonal in inches"
                    onTextEdited: win.candidate = win.model.widthFromDiagonal(text)
                }
            }
            Text {
                text: win.model.ru ? "дюймов" : "inches"
                color: win.grey
                font.pixelSize: 15
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Item { width: 1; height: 14 }

        Text {
            text: win.model.ru ? "ИЛИ БАНКОВСКАЯ КАРТА" : "OR A BANK CARD"
            color: win.grey
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            text: win.model.ru
                  ? "Приложите карту к экрану и перетащите концы полосы к её коротким краям."
                  : "Hold a bank card flat against the screen and drag the ends of the bar to its short edges."
            color: "white"
            font.pixelSize: 14
            width: parent.width
            wrapMode: Text.WordWrap
        }
        CardRuler {
            id: ruler
            objectName: "ruler"
            width: parent.width
            label: win.model.cardLabel
            widthMm: px => win.model.widthFromCard(px)
            endNames: win.model.ru ? ["Левый край карты", "Правый край карты"]
                                   : ["Left edge of the card", "Right edge of the card"]
            Component.onCompleted: length = win.model.cardPixels(win.model.usedMm)
            onAdjusted: {
                diagonal.text = ""
                win.candidate = win.model.widthFromCard(length)
            }
        }

        Item { width: 1; height: 10 }

        Row {
            spacing: 8
            Text {
                text: win.model.ru ? "Ширина" : "Width"
                color: win.grey
                font.pixelSize: 15
                font.weight: Font.DemiBold
                anchors.baseline: measured.baseline
            }
            Text {
                id: measured
                objectName: "measured"
                text: win.candidate > 0 ? win.model.millimetres(win.candidate) : "—"
                color: "white"
                font.pixelSize: 28
                font.weight: Font.DemiBold
            }
        }
        Text {
            objectName: "error"
            readonly property string refusal: win.candidate > 0 ? win.model.refusal(win.candidate) : ""
            text: refusal !== "" ? refusal : win.model.error
            visible: text !== ""
            color: win.orange
            font.pixelSize: 13
            font.weight: Font.DemiBold
            width: parent.width
            wrapMode: Text.WordWrap
        }
    }

    component Capsule: Rectangle {
        id: capsule
        property alias text: label.text
        property bool prominent: false
        signal clicked()
        width: Math.max(96, label.implicitWidth + 36)
        height: 32
        radius: height / 2
        opacity: enabled ? 1 : 0.4
        activeFocusOnTab: enabled
        Accessible.role: Accessible.Button
        Accessible.name: label.text
        Accessible.focusable: enabled
        Accessible.onPressAction: if (enabled) capsule.clicked()
        Keys.onSpacePressed: capsule.clicked()
        Keys.onReturnPressed: capsule.clicked()
        Keys.onEnterPressed: capsule.clicked()
        color: prominent ? win.orange
                         : Qt.rgba(1, 1, 1, area.containsMouse && enabled ? 0.18 : 0.12)
        Text {
            id: label
            anchors.centerIn: parent
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            Accessible.ignored: true
        }
        FocusRing {
            visible: capsule.activeFocus
            controlRadius: capsule.radius
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: capsule.clicked()
        }
    }

    function saveMeasured() {
        if (win.candidate > 0 && win.model.refusal(win.candidate) === "" &&
                win.model.save(win.candidate))
            win.candidate = 0
    }

    // Enter saves from anywhere but Reset, which it presses.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !resetButton.activeFocus
        onActivated: win.saveMeasured()
    }

    Row {
        anchors { right: parent.right; bottom: parent.bottom; margins: 24 }
        spacing: 10
        Capsule {
            id: resetButton
            objectName: "reset"
            text: win.model.ru ? "Сбросить" : "Reset"
            enabled: win.model.userSet
            onClicked: {
                if (win.model.reset()) {
                    win.candidate = 0
                    diagonal.text = ""
                    ruler.length = win.model.cardPixels(win.model.usedMm)
                }
            }
        }
        Capsule {
            objectName: "save"
            text: win.model.ru ? "Сохранить" : "Save"
            prominent: true
            enabled: win.candidate > 0 && win.model.refusal(win.candidate) === ""
            onClicked: win.saveMeasured()
        }
    }
}
