import QtQuick

// A tab's content in a vertical scroll area, with an indicator at the trailing
// edge whenever there is more than fits.
Flickable {
    id: scroll

    clip: true
    contentWidth: width
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds

    Rectangle {
        parent: scroll
        visible: scroll.contentHeight > scroll.height
        x: scroll.width - width - 3
        y: 3 + scroll.visibleArea.yPosition * (scroll.height - 6)
        width: 5
        height: Math.max(20, scroll.visibleArea.heightRatio * (scroll.height - 6))
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.35)
    }
}
