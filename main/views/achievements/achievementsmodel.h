#pragma once

#include "logic/achievements/achievements.h"
#include "logic/achievements/celebration.h"
#include "logic/store/store.h"
#include "platform/defaults.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

/// Celebration is made by the model, never by QML; QML reads it.
struct CelebrationForeign
{
    Q_GADGET
    QML_FOREIGN(Celebration)
    QML_ANONYMOUS
};

/// What one achievements window content shows and does, for QML: its
/// celebration, the 15 s look for unseen medals, the tabs' medals and texts
/// (described again every 30 s and whenever the celebration changes), and the
/// live medal of the empty Today tab (every 0.25 s while it shows).
///
/// A new window content makes a new model, so a new Celebration: that is how
/// the "New" badges of the last one end.
class AchievementsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The medals shown; set once, from the window.
    Q_PROPERTY(Achievements* achievements READ achievements WRITE setAchievements NOTIFY changed)
    /// The history the medals were earned in; set once, from the window.
    Q_PROPERTY(Store* store READ store WRITE setStore NOTIFY changed)
    /// The settings the texts' language is read from; set once, from the window.
    Q_PROPERTY(Defaults* defaults READ defaults WRITE setDefaults NOTIFY changed)
    /// The window's reveals and confetti.
    Q_PROPERTY(Celebration* celebration READ celebration CONSTANT)
    /// Whether the texts are Russian, as of the last description.
    Q_PROPERTY(bool ru READ ru NOTIFY changed)
    /// The two segment titles.
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY changed)
    /// "TODAY, DEC 16".
    Q_PROPERTY(QString todayCaption READ todayCaption NOTIFY changed)
    /// "3 new awards"; empty when nothing is credited today.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    /// Medals credited to the working day, catalogue order: {id, date}.
    Q_PROPERTY(QVariantList todayItems READ todayItems NOTIFY changed)
    /// Every earned medal, catalogue order: {id, date} (a special medal's date is its note).
    Q_PROPERTY(QVariantList allItems READ allItems NOTIFY changed)
    /// The empty Today tab's title and the empty All tab's text.
    Q_PROPERTY(QString emptyTodayTitle READ emptyTodayTitle NOTIFY changed)
    Q_PROPERTY(QString emptyAllText READ emptyAllText NOTIFY changed)
    /// Today's distance as a medal: {id, kind, value, unit, title, fontSize}.
    Q_PROPERTY(QVariantMap liveMedal READ liveMedal NOTIFY liveMedalChanged)
    /// Whether the live medal follows the distance (the empty state is shown).
    Q_PROPERTY(bool liveActive READ liveActive WRITE setLiveActive NOTIFY liveActiveChanged)

public:
    static constexpr int checkMs = 15000;
    static constexpr int describeMs = 30000;
    static constexpr int liveMs = 250;

    explicit AchievementsModel(QObject* parent = nullptr);

    Achievements* achievements() const { return m_achievements; }
    void setAchievements(Achievements* achievements);
    Store* store() const { return m_store; }
    void setStore(Store* store);
    Defaults* defaults() const { return m_defaults; }
    void setDefaults(Defaults* defaults);
    Celebration* celebration() { return &m_celebration; }
    bool ru() const { return m_ru; }
    QStringList tabTitles() const;
    QString todayCaption() const { return m_todayCaption; }
    QString countText() const { return m_countText; }
    QVariantList todayItems() const { return m_todayItems; }
    QVariantList allItems() const { return m_allItems; }
    QString emptyTodayTitle() const;
    QString emptyAllText() const;
    QVariantMap liveMedal() const { return m_liveMedal; }
    bool liveActive() const { return m_liveTimer.isActive(); }
    void setLiveActive(bool active);

    /// The content is first shown: celebrate what is unseen, and start looking
    /// again every 15 s.
    Q_INVOKABLE void begin();
    /// Evaluates the medals, then celebrates what is unseen.
    Q_INVOKABLE void check();
    /// Describes the tabs again from the present state.
    Q_INVOKABLE void describe();

Q_SIGNALS:
    void changed();
    void liveMedalChanged();
    void liveActiveChanged();

private:
    void celebrateUnseen();
    void updateLiveMedal();
    /// Every input is set.
    bool ready() const { return m_achievements && m_store && m_defaults; }
    /// An input was set: describe anew once all are.
    void inputsChanged();

    Achievements* m_achievements = nullptr;
    Store* m_store = nullptr;
    Defaults* m_defaults = nullptr;
    Celebration m_celebration;
    QTimer m_checkTimer;
    QTimer m_describeTimer;
    QTimer m_liveTimer;
    bool m_ru = false;
    QString m_todayCaption;
    QString m_countText;
    QVariantList m_todayItems;
    QVariantList m_allItems;
    QVariantMap m_liveMedal;
};
