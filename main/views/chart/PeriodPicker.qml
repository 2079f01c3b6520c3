import QtQuick
import Roamwise.Ui

// The periods as a capsule segmented control.
CapsuleSegments {
    id: picker

    required property QtObject model

    titles: model.titles
    accessibleNames: model.tabNames
    accessibleName: model.ru ? "Период" : "Period"
    selection: model.period
    background: Qt.rgba(28 / 255, 28 / 255, 30 / 255, 1)
    onSelectionChanged: model.period = selection
}
