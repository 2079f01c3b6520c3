#pragma once

#include "barsgeometry.h"
#include "logic/stats/summary.h"
#include "logic/store/store.h"
#include "logic/sync/syncfolder.h"
#include "platform/defaults.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// What the chart window shows, for QML: the chosen period, the figures of its
/// summary, and every bar, label and tick already placed. It builds a new summary
/// every 5 seconds while active and whenever the period changes, so the figures
/// follow the live distance. QML only draws what it is given.
class ChartModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The history shown; set once, from the window.
    Q_PROPERTY(Store* store READ store WRITE setStore NOTIFY changed)
    /// The settings the texts' language is read from; set once, from the window.
    Q_PROPERTY(Defaults* defaults READ defaults WRITE setDefaults NOTIFY changed)
    /// The other computers in the sync folder; none when unset.
    Q_PROPERTY(SyncFolder* sync READ sync WRITE setSync NOTIFY changed)
    /// 0: this computer, 1: all computers (this one and the others in the sync
    /// folder); remembered in the defaults.
    Q_PROPERTY(int computers READ computers WRITE setComputers NOTIFY changed)
    /// The switch's labels in the interface language.
    Q_PROPERTY(QStringList computerTitles READ computerTitles NOTIFY changed)
    /// Whether a sync folder is set, so that the switch means something.
    Q_PROPERTY(bool shared READ shared NOTIFY changed)
    /// Refreshing while true (the window is shown).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// Index of the period in the picker's order; a new window starts at the week.
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY changed)
    /// The picker's labels in the interface language.
    Q_PROPERTY(QStringList titles READ titles NOTIFY changed)
    /// The periods as whole words ("Half-year"), as assistive tools read the picker.
    Q_PROPERTY(QStringList tabNames READ tabNames NOTIFY changed)
    /// Headline, figure, unit and range as one sentence for assistive tools:
    /// "Average 1.50 km, Dec 11–17, 2026".
    Q_PROPERTY(QString spokenFigure READ spokenFigure NOTIFY changed)
    /// What assistive tools call the bars as a whole.
    Q_PROPERTY(QString chartName READ chartName NOTIFY changed)
    /// The interface language is Russian.
    Q_PROPERTY(bool ru READ ru NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    /// The figure, "%.2f".
    Q_PROPERTY(QString value READ value NOTIFY changed)
    /// "km" or "км".
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(QString range READ range NOTIFY changed)
    /// The chart item's size; the plot is laid out inside it.
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY changed)
    /// Bars: {x, y, width, height, hovered, name}, in the chart item's coordinates;
    /// name is the bar's label and value ("Thu, Dec 17: 1.50 km").
    Q_PROPERTY(QVariantList bars READ bars NOTIFY changed)
    /// Kilometre ticks at the trailing edge: {y, text}.
    Q_PROPERTY(QVariantList ticks READ ticks NOTIFY changed)
    /// Time axis labels: {x, text} (x is the label's centre).
    Q_PROPERTY(QVariantList labels READ labels NOTIFY changed)
    /// The plot area, where the bars stand.
    Q_PROPERTY(QRectF plot READ plot NOTIFY changed)
    /// The hovered bar: {x, y, width, height, labelX, labelY, value, name}, or empty.
    Q_PROPERTY(QVariantMap hover READ hover NOTIFY changed)
public:
    explicit ChartModel(QObject* parent = nullptr);

    Store* store() const { return m_store; }
    void setStore(Store* store);
    Defaults* defaults() const { return m_defaults; }
    void setDefaults(Defaults* defaults);
    SyncFolder* sync() const { return m_sync; }
    void setSync(SyncFolder* sync);
    int computers() const;
    void setComputers(int index);
    QStringList computerTitles() const;
    bool shared() const { return m_sync && !m_sync->folder().isEmpty(); }
    bool active() const { return m_timer.isActive(); }
    void setActive(bool active);
    int period() const { return m_period; }
    void setPeriod(int index);
    QStringList titles() const;
    QStringList tabNames() const;
    QString spokenFigure() const;
    QString chartName() const;
    bool ru() const;
    QString headline() const;
    QString value() const;
    QString unit() const;
    QString range() const;
    QSizeF size() const { return m_size; }
    void setSize(QSizeF size);
    QVariantList bars() const;
    QVariantList ticks() const;
    QVariantList labels() const { return m_labels; }
    QRectF plot() const;
    QVariantMap hover() const;

    /// The pointer is at x over the chart; -1 or a point outside: it left.
    Q_INVOKABLE void hoverAt(double x);
    /// The keyboard's Left (-1) and Right (+1): the hover moves to the neighbouring
    /// bar that can be hovered (not 0 km), from the first or last one where none
    /// is hovered; it stays at the ends.
    Q_INVOKABLE void hoverStep(int direction);
    /// A new summary now.
    Q_INVOKABLE void refresh();

    /// Room at the trailing edge for the tick labels and below for the time labels.
    static constexpr double tickLabelWidth = 40;
    static constexpr double timeLabelHeight = 22;

Q_SIGNALS:
    void changed();
    void activeChanged();

private:
    void layout();
    int hoveredIndex() const;
    QString barName(int index) const;

    Store* m_store = nullptr;
    Defaults* m_defaults = nullptr;
    SyncFolder* m_sync = nullptr;
    /// The other computers' histories added up, made again when they change.
    std::optional<History> m_others;
    QTimer m_timer;
    int m_period = 1;
    QSizeF m_size;
    std::optional<Summary> m_summary;
    std::optional<BarsGeometry> m_geometry;
    QVariantList m_labels;
    /// Start of the hovered bar's span; it outlives refreshes, and shows nothing
    /// while no bar of the present summary starts there.
    std::optional<qint64> m_hovered;
};
