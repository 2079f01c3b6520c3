import QtQuick

// A figure whose digits each take the width of the widest digit, so that it keeps
// its width as the value changes every few seconds. The desktop's font may have
// proportional digits (Cantarell has), and Qt 6.4 cannot ask a font for its
// tabular figures; each character is its own text, the digits centred in equal
// cells.
Row {
    id: figure

    property string text
    property color color: "white"
    property alias font: metrics.font

    /// The widest digit's advance: every digit's cell.
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d)
            widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }

    baselineOffset: metrics.ascent

    FontMetrics {
        id: metrics
    }

    Repeater {
        model: figure.text.split("")

        Text {
            required property string modelData
            text: modelData
            color: figure.color
            font: metrics.font
            width: /[0-9]/.test(modelData) ? figure.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            // A digit alone says nothing; the header reads the figure whole.
            Accessible.ignored: true
        }
    }
}
