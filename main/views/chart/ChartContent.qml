import QtQuick

// Picker, figure and bars, one under the other.
Column {
    id: content

    required property QtObject model

    spacing: 20

    PeriodPicker {
        width: content.width
        model: content.model
    }

    Item {
        width: content.width
        height: header.height

        ChartHeader {
            id: header
            model: content.model
        }

        // This computer or all of them, once a sync folder is set; made only then,
        // so that neither Tab nor a screen reader meets it before.
        Loader {
            anchors.right: parent.right
            anchors.top: parent.top
            active: content.model.shared
            sourceComponent: ComputersSwitch {
                model: content.model
            }
        }
    }

    BarsChart {
        width: content.width
        height: Math.max(content.height - y, 0)
        model: content.model
    }
}
