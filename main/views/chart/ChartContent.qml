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

    ChartHeader {
        model: content.model
    }

    BarsChart {
        width: content.width
        height: Math.max(content.height - y, 0)
        model: content.model
    }
}
