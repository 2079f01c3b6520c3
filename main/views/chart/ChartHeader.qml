import QtQuick

// Headline, figure with its unit, and the dates it covers.
Column {
    id: header

    required property QtObject model

    spacing: 2

    // One sentence for assistive tools; the pieces it is drawn from are not read.
    Accessible.role: Accessible.StaticText
    Accessible.name: header.model.spokenFigure

    Text {
        objectName: "headline"
        text: header.model.headline
        color: "#8e8e93"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }

    Row {
        spacing: 6

        FigureText {
            id: figure
            objectName: "figure"
            text: header.model.value
            color: "white"
            font.pixelSize: 44
            font.weight: Font.DemiBold
            Accessible.ignored: true
        }
        Text {
            objectName: "unit"
            text: header.model.unit
            color: "#8e8e93"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Accessible.ignored: true
            // On the figure's baseline.
            y: figure.baselineOffset - baselineOffset
        }
    }

    Text {
        objectName: "range"
        text: header.model.range
        color: "#8e8e93"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}
