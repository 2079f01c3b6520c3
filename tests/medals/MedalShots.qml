import QtQuick
import Roamwise.Medals

// The scene tst_medalshots photographs: every medal's card on the achievements
// window's dark stage, in the language of ru, and a row of cards in each state a
// celebration gives them.
Rectangle {
    id: root

    property bool ru: false
    /// Pretend-earned dates, one per card, to show where the date goes.
    readonly property var dates: ru ? ["16 дек. 2026 г.", "14 марта 2026 г."]
                                    : ["Dec 16, 2026", "Mar 14, 2026"]

    width: 6 * 112 + 5 * 22 + 2 * 24
    height: grid.y + grid.height + 40 + stateRow.height + 24
    color: "#121216"

    Flow {
        id: grid
        objectName: "grid"
        x: 24
        y: 24
        width: 6 * 112 + 5 * 22
        spacing: 22

        Repeater {
            model: MedalCatalog.ids()

            MedalCard {
                required property string modelData
                required property int index
                objectName: "card-" + modelData
                def: MedalCatalog.def(modelData, root.ru)
                date: root.dates[index % 2]
                ru: root.ru
            }
        }
    }

    Row {
        id: stateRow
        objectName: "states"
        x: 24
        y: grid.y + grid.height + 40
        spacing: 22

        MedalCard {
            objectName: "hidden"
            def: MedalCatalog.def("k10", root.ru)
            date: root.dates[0]
            hidden: true
            isNew: true
            ru: root.ru
        }
        MedalCard {
            objectName: "new"
            def: MedalCatalog.def("day5", root.ru)
            date: root.dates[0]
            isNew: true
            ru: root.ru
        }
        MedalCard {
            objectName: "bursting"
            def: MedalCatalog.def("s30", root.ru)
            date: root.dates[0]
            isNew: true
            burst: true
            ru: root.ru
        }
        MedalCard {
            objectName: "live"
            def: ({ kind: 0, value: "12.3", unit: root.ru ? "км" : "km", fontSize: 20,
                    title: root.ru ? "Сегодня" : "Today" })
            ru: root.ru
        }
        MedalCard {
            objectName: "long"
            def: ({ kind: 4, value: "1234567890", unit: "a very long unit text", fontSize: 27,
                    title: "A title long enough to wrap onto more lines" })
            ru: root.ru
        }
    }
}
