/*
 * Turns the stored distances of the chosen period into bars, ticks, labels and texts that are
 * ready to draw. refresh() is the centre: it builds a Summary, layout() places it inside the
 * item's size, and changed() then makes the bindings read the getters again, which answer from
 * that summary and geometry. A new size repeats only the layout, and hovering repeats neither
 * step. Until both the store and the defaults are set, refresh() does nothing and the bars, ticks
 * and labels stay empty.
 */
#include "chartmodel.h"

#include "logic/language/language.h"

namespace {

constexpr int refreshMs = 5000;

// Hours are added as elapsed seconds, the larger units by the calendar. A day on which the clocks
// change therefore spans 23 or 25 hours, and a month its own 28 to 31 days.
QDateTime advance(const QDateTime& date, TimeUnit unit, int count)
{
    switch (unit) {
    case TimeUnit::hour:
        return date.addSecs(3600LL * count);
    case TimeUnit::day:
        return date.addDays(count);
    case TimeUnit::weekOfYear:
        return date.addDays(7LL * count);
    case TimeUnit::month:
        return date.addMonths(count);
    }
    return date;
}

/// The start of the unit of the calendar that from lies in: the chart's first
/// label belongs to the unit its first bar is in, even where the bar starts
/// partway through it (a half-year chart begins on a Monday, not on the 1st).
QDateTime unitStart(const QDateTime& from, TimeUnit unit)
{
    // The results stay in the zone of the bars, so marks and bars can be compared. startOfDay()
    // also copes with days on which the clocks skip midnight.
    const QTimeZone zone = from.timeZone();
    switch (unit) {
    case TimeUnit::hour:
        return QDateTime(from.date(), QTime(from.time().hour(), 0), zone);
    case TimeUnit::day:
    case TimeUnit::weekOfYear:
        // Week marks count from the first bar's day, as the month chart's do.
        return from.date().startOfDay(zone);
    case TimeUnit::month:
        return QDate(from.date().year(), from.date().month(), 1).startOfDay(zone);
    }
    return from;
}

// At most four significant digits and no trailing zeros: 20 gives "20" and 2.5 gives "2.5".
QString tickText(double km)
{
    return QString::number(km, 'g', 4);
}

} // namespace

ChartModel::ChartModel(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(refreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ChartModel::refresh);
}

// The model does not own the store. The store and the defaults may be set in either order, because
// refresh() waits for both.
void ChartModel::setStore(Store* store)
{
    if (store == m_store)
        return;
    m_store = store;
    refresh();
}

namespace {

/// The defaults entry that remembers the switch: "all", or absent for this computer.
const QString computersKey = QStringLiteral("chartComputers");

} // namespace

void ChartModel::setSync(SyncFolder* sync)
{
    if (sync == m_sync)
        return;
    // Without this, signals of the former folder would still drop m_others and refresh, and its
    // destruction would clear the pointer to the new one.
    if (m_sync)
        disconnect(m_sync, nullptr, this, nullptr);
    m_sync = sync;
    m_others.reset();
    if (m_sync) {
        const auto changed = [this] {
            m_others.reset();
            refresh();
        };
        connect(m_sync, &SyncFolder::othersChanged, this, changed);
        connect(m_sync, &SyncFolder::folderChanged, this, changed);
        // With the pointer cleared, shared() turns false and the next refresh counts this computer
        // alone, whatever the switch remembers.
        connect(m_sync, &QObject::destroyed, this, [this] {
            m_sync = nullptr;
            m_others.reset();
        });
    }
    refresh();
}

int ChartModel::computers() const
{
    return m_defaults && m_defaults->value(computersKey).toString() == QLatin1String("all") ? 1 : 0;
}

void ChartModel::setComputers(int index)
{
    if (!m_defaults || index == computers())
        return;
    // Absence of the entry stands for this computer, so that choice removes the key instead of
    // writing a second value.
    if (index == 1)
        m_defaults->setValue(computersKey, QStringLiteral("all"));
    else
        m_defaults->remove(computersKey);
    m_defaults->flush();
    refresh();
}

QStringList ChartModel::computerTitles() const
{
    if (ru())
        return {QStringLiteral("Этот компьютер"), QStringLiteral("Все компьютеры")};
    return {QStringLiteral("This computer"), QStringLiteral("All computers")};
}

void ChartModel::setDefaults(Defaults* defaults)
{
    if (defaults == m_defaults)
        return;
    m_defaults = defaults;
    refresh();
}

void ChartModel::setActive(bool active)
{
    if (active == m_timer.isActive())
        return;
    // The running timer is itself the active state. The refresh at once spares a newly shown
    // window from old figures until the first tick, 5 seconds later.
    if (active) {
        m_timer.start();
        refresh();
    } else {
        m_timer.stop();
    }
    Q_EMIT activeChanged();
}

void ChartModel::setPeriod(int index)
{
    // Indexes outside the list are dropped here because refresh() uses m_period to index
    // allPeriods unchecked.
    if (index == m_period || index < 0 || index >= int(allPeriods.size()))
        return;
    m_period = index;
    refresh();
}

bool ChartModel::ru() const
{
    return m_defaults && isRU(*m_defaults);
}

QStringList ChartModel::titles() const
{
    QStringList list;
    for (const Period p : allPeriods)
        list.append(label(p, ru()));
    return list;
}

QStringList ChartModel::tabNames() const
{
    QStringList list;
    for (const Period p : allPeriods)
        list.append(fullName(p, ru()));
    return list;
}

QString ChartModel::spokenFigure() const
{
    if (!m_summary)
        return {};
    // The caption is shouted in capitals on screen; read aloud it is a word.
    const QString caption = m_summary->headline().toLower();
    const QString word = caption.isEmpty() ? caption : caption.left(1).toUpper() + caption.mid(1);
    // The four texts go in with a single arg() call, so a percent sign inside one of them is not
    // taken for a placeholder.
    return QStringLiteral("%1 %2 %3, %4").arg(word, value(), unit(), range());
}

QString ChartModel::chartName() const
{
    const int i = hoveredIndex();
    if (i >= 0)
        return barName(i);
    return ru() ? QStringLiteral("Столбцы") : QStringLiteral("Bars");
}

// Needs a summary and an index within its bars, and checks neither; callers pass hoveredIndex()
// when it is not -1, or loop over the bars themselves.
QString ChartModel::barName(int index) const
{
    const Bar& bar = m_summary->bars()[index];
    const DateTexts texts(ru(), bar.date().timeZone());
    QString when;
    switch (m_summary->unit()) {
    case TimeUnit::hour:
        when = texts.df(ru() ? QStringLiteral("HH:mm") : QStringLiteral("h a"), bar.date());
        break;
    case TimeUnit::day:
        when = texts.df(ru() ? QStringLiteral("EEE, d MMM") : QStringLiteral("EEE, MMM d"),
                        bar.date());
        break;
    case TimeUnit::weekOfYear:
        // The range names its last day, so a week starting on the 7th ends on the 13th, not on the
        // 14th where the next bar begins.
        when = texts.fmtRange(bar.date(), bar.date().addDays(6));
        break;
    case TimeUnit::month:
        when = texts.df(QStringLiteral("LLLL y"), bar.date());
        break;
    }
    return QStringLiteral("%1: %2 %3").arg(when, valueText(bar.km()), unit());
}

QString ChartModel::headline() const
{
    return m_summary ? m_summary->headline() : QString();
}

QString ChartModel::value() const
{
    return QString::asprintf("%.2f", m_summary ? m_summary->value() : 0.0);
}

QString ChartModel::unit() const
{
    return ru() ? QStringLiteral("км") : QStringLiteral("km");
}

QString ChartModel::range() const
{
    return m_summary ? m_summary->range() : QString();
}

void ChartModel::setSize(QSizeF size)
{
    if (size == m_size)
        return;
    m_size = size;
    layout();
    Q_EMIT changed();
}

QRectF ChartModel::plot() const
{
    return m_geometry ? m_geometry->plot() : QRectF();
}

void ChartModel::refresh()
{
    if (!m_store || !m_defaults)
        return;
    const bool all = shared() && computers() == 1;
    // Adding up the other histories starts from an empty one, since this computer's store is
    // passed to summarize() separately. The sum is kept across the 5-second refreshes until the
    // folder reports a change.
    if (all && !m_others)
        m_others = m_sync->withOthers(History());
    m_summary = summarize(allPeriods[size_t(m_period)], *m_store, *m_defaults,
                          UserCalendar::system(), all ? &*m_others : nullptr);
    // The layout has to come before the signal, because bindings read the new positions as soon as
    // it is emitted.
    layout();
    Q_EMIT changed();
}

void ChartModel::layout()
{
    m_labels.clear();
    if (!m_summary) {
        m_geometry.reset();
        return;
    }
    const Summary& s = *m_summary;
    QList<BarSpan> spans;
    spans.reserve(s.bars().size());
    for (const Bar& bar : s.bars()) {
        // Each bar ends where its next unit would start, so a monthly bar from 1 February ends on
        // 1 March.
        spans.append(BarSpan{bar.date().toMSecsSinceEpoch(),
                             advance(bar.date(), s.unit(), 1).toMSecsSinceEpoch(), bar.km()});
    }
    // An item of 400 by 222 leaves a plot of 360 by 200. One smaller than the label margins gets a
    // plot of size 0 instead of a negative one.
    const QRectF plot(0, 0, std::max(m_size.width() - tickLabelWidth, 0.0),
                      std::max(m_size.height() - timeLabelHeight, 0.0));
    m_geometry.emplace(spans, plot);
    // first() and last() below need at least one bar; the geometry is already in place, so ticks
    // can still be read.
    if (s.bars().isEmpty())
        return;

    // Marks every axisCount strides from the first whole stride in the span; each
    // label sits in the middle of the stride it names.
    const QDateTime first = s.bars().first().date();
    const QDateTime end = advance(s.bars().last().date(), s.unit(), 1);
    const DateTexts texts(ru(), first.timeZone());
    // With monthly marks and a first bar on 15 June, the first mark is 1 June. It is placed over
    // the visible part, 15 June to 1 July, so the label is centred on 23 June, yet its text is
    // made from 1 June. With an axisCount() above 1, a label is still centred on its own single
    // unit, not on the whole gap to the next mark.
    for (QDateTime mark = unitStart(first, s.axisStride()); mark < end;
         mark = advance(mark, s.axisStride(), s.axisCount())) {
        // Under the middle of the part of its unit that the chart shows.
        const QDateTime from = std::max(mark, first);
        const QDateTime next = std::min(advance(mark, s.axisStride(), 1), end);
        const double x = (m_geometry->xFor(from.toMSecsSinceEpoch()) +
                          m_geometry->xFor(next.toMSecsSinceEpoch())) /
                         2;
        m_labels.append(
            QVariantMap{{QStringLiteral("x"), x},
                        {QStringLiteral("text"), texts.axisLabel(s.axisFormat(), mark)}});
    }
}

// Finds the hovered bar by its start time, not by a stored index, so the hover stays on the same
// bar when a refresh shifts the bars along.
int ChartModel::hoveredIndex() const
{
    if (!m_hovered || !m_summary)
        return -1;
    const QList<Bar>& bars = m_summary->bars();
    for (int i = 0; i < bars.size(); ++i) {
        if (bars[i].date().toMSecsSinceEpoch() == *m_hovered)
            return i;
    }
    return -1;
}

QVariantList ChartModel::bars() const
{
    QVariantList list;
    if (!m_geometry || !m_summary)
        return list;
    const int hovered = hoveredIndex();
    for (int i = 0; i < m_summary->bars().size(); ++i) {
        // A bar without a rectangle still gets an entry, which keeps positions in this list equal
        // to indexes in the summary.
        const QRectF r = m_geometry->barRect(i).value_or(QRectF());
        list.append(QVariantMap{{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("width"), r.width()},
                                {QStringLiteral("height"), r.height()},
                                {QStringLiteral("hovered"), i == hovered},
                                {QStringLiteral("name"), barName(i)}});
    }
    return list;
}

QVariantList ChartModel::ticks() const
{
    QVariantList list;
    if (!m_geometry)
        return list;
    for (const double km : m_geometry->ticks()) {
        list.append(QVariantMap{{QStringLiteral("y"), m_geometry->yFor(km)},
                                {QStringLiteral("text"), tickText(km)}});
    }
    return list;
}

QVariantMap ChartModel::hover() const
{
    const int i = hoveredIndex();
    // A hovered index proves that a summary exists, so only the geometry needs its own check
    // before both are used below.
    if (i < 0 || !m_geometry)
        return {};
    const auto r = m_geometry->barRect(i);
    if (!r)
        return {};
    return {{QStringLiteral("x"), r->x()},
            {QStringLiteral("y"), r->y()},
            {QStringLiteral("width"), r->width()},
            {QStringLiteral("height"), r->height()},
            {QStringLiteral("labelX"), r->center().x()},
            {QStringLiteral("labelY"), BarsGeometry::labelCentreY(*r)},
            {QStringLiteral("value"), valueText(m_summary->bars()[i].km())},
            {QStringLiteral("name"), barName(i)}};
}

void ChartModel::hoverStep(int direction)
{
    if (!m_summary || direction == 0)
        return;
    const QList<Bar>& bars = m_summary->bars();
    const int step = direction > 0 ? 1 : -1;
    const int from = hoveredIndex();
    // With bars of 2, 0 and 5 km, a step right from the first lands on the third. With nothing
    // hovered, a step right starts at the first bar and a step left at the last.
    int i = from >= 0 ? from + step : (step > 0 ? 0 : int(bars.size()) - 1);
    // As with the pointer, a bar of 0 km is never hovered.
    while (i >= 0 && i < bars.size() && bars[i].km() <= 0)
        i += step;
    // Running off either end leaves the present hover as it was; an empty list of bars also ends
    // here.
    if (i < 0 || i >= bars.size())
        return;
    m_hovered = bars[i].date().toMSecsSinceEpoch();
    Q_EMIT changed();
}

void ChartModel::hoverAt(double x)
{
    // Stays empty when x is negative or barAt() finds no bar with a distance, and storing it then
    // clears the hover.
    std::optional<qint64> next;
    if (m_geometry && m_summary && x >= 0) {
        const int i = m_geometry->barAt(x);
        if (i >= 0)
            next = m_summary->bars()[i].date().toMSecsSinceEpoch();
    }
    // Moving within one bar changes nothing, and says nothing.
    if (next == m_hovered)
        return;
    m_hovered = next;
    Q_EMIT changed();
}
