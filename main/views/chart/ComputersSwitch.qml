import QtQuick
import Roamwise.Ui

// This computer or all computers in the sync folder, as a capsule segmented control.
CapsuleSegments {
    id: picker

    required property QtObject model

    objectName: "computers"
    width: 260
    titles: model.computerTitles
    accessibleName: model.ru ? "Компьютеры" : "Computers"
    selection: model.computers
    background: Qt.rgba(28 / 255, 28 / 255, 30 / 255, 1)
    onSelectionChanged: model.computers = selection
}
