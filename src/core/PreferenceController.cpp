/*
 * Holds the preferences window's state: the three format and colour indexes and the selected pane,
 * kept in step with Settings. Each change method stores its index, posts an event on the bus and
 * emits stateChanged so the window redraws. The constructor subscribes to the first-run event, and
 * the destructor drops every subscription made for this object. The static helpers map panes to
 * titles, labels and toolbar identifiers. The save step runs an installed saver and, on failure,
 * queues an alert to the main thread.
 */
#include "core/PreferenceController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/SidebarFavorites.h"
#include "base/TBXRunAlertPanel.h"

PreferenceController::PreferenceController(QObject *parent)
    : QObject(parent)
{
    // The subscription is keyed by this, which the destructor's remove(this) undoes.
    EventBus::instance().observe(this, Events::TBXStashly2FirstRun,
                                 [this](const Event &) { handleFirstRunDefaultsSetup(); });
}

PreferenceController::~PreferenceController()
{
    EventBus::instance().remove(this);
}

QStringList PreferenceController::dateFormatMenu()
{
    // Order matters: index 0 is day first, 1 is month first and 2 is year first. The first-run
    // setup relies on 1 and 0 meaning month-first and day-first.
    return { tr("Day/Month/Year (31/12/2026)"), tr("Month/Day/Year (12/31/2026)"), tr("Year/Month/Day (2026/12/31)") };
}

QStringList PreferenceController::decFormatMenu()
{
    // Index 0 uses a point as the decimal separator and 1 uses a comma, matching the branches of
    // the first-run setup.
    return { tr("1,234.56"), tr("1.234,56") };
}

QStringList PreferenceController::colorSchemeMenu()
{
    return { tr("Graphite"), tr("Ocean"), tr("Meadow"), tr("Sunset") };
}

QList<PreferenceController::Pane> PreferenceController::panes()
{
    QList<Pane> all;
    // Pane(index) relies on the enumerators being numbered consecutively from 0 to PaneCount - 1.
    for (int index = 0; index < PaneCount; ++index)
        all.append(Pane(index));
    return all;
}

QString PreferenceController::paneTitle(Pane pane)
{
    switch (pane) {
    // Payment methods break out to the return after the switch. Every path therefore returns a
    // title, including a Pane value outside the enum.
    case Pane::PaymentMethods:
        break;
    case Pane::Insurance:
        return QStringLiteral("Insurance Settings");
    case Pane::Locations:
        return QStringLiteral("Locations");
    case Pane::Currencies:
        return QStringLiteral("Currencies");
    case Pane::Websites:
        return QStringLiteral("Websites");
    case Pane::Database:
        return QStringLiteral("Database Selection");
    case Pane::Misc:
        return QStringLiteral("Misc Settings");
    case Pane::Lookup:
        return QStringLiteral("Lookup");
    }
    return QStringLiteral("Payment Methods");
}

QString PreferenceController::paneLabel(Pane pane)
{
    switch (pane) {
    case Pane::PaymentMethods:
        break;
    case Pane::Insurance:
        return QStringLiteral("Insurance");
    case Pane::Database:
        return QStringLiteral("Database");
    case Pane::Misc:
        return QStringLiteral("Misc");
    // Locations, Currencies, Websites and Lookup use their title as their label.
    default:
        return paneTitle(pane);
    }
    return QStringLiteral("Payment");
}

QString PreferenceController::toolbarIdentifier(Pane pane)
{
    // For example, Pane::Websites gives "4".
    return QString::number(int(pane));
}

PreferenceController::Pane PreferenceController::paneFromIndex(int index)
{
    // Index 0 and every value outside 1 to 7 fall back to payment methods: 8 and -1 both give
    // PaymentMethods.
    return index >= 1 && index < PaneCount ? Pane(index) : Pane::PaymentMethods;
}

void PreferenceController::startPreferencesWindow()
{
    // An invalid QVariant means the key was never stored. The fallback is written back so later
    // reads find it.
    const auto selectOrStore = [](const QString &key, int fallback) {
        const QVariant v = Settings::value(key);
        if (v.isValid())
            return v.toInt();
        Settings::setValue(key, fallback);
        return fallback;
    };
    m_dateIndex = selectOrStore(Settings::dateFormatIndex, 0);
    m_decIndex = selectOrStore(Settings::decFormatIndex, 0);
    // The colour scheme falls back to index 1, "Ocean", unlike the two formats.
    m_colorIndex = selectOrStore(Settings::colorSchemeIndex, 1);
    m_pane = Pane::PaymentMethods;
    emit stateChanged();
}

void PreferenceController::changeDateFormatIndex(int index)
{
    m_dateIndex = index;
    // The index is stored before the event is posted, so an observer that reads Settings on the
    // event finds the new value.
    Settings::setValue(Settings::dateFormatIndex, index);
    EventBus::instance().post(Events::TBXDateFormatUpdated, this);
    emit stateChanged();
}

void PreferenceController::changeDecFormatIndex(int index)
{
    m_decIndex = index;
    Settings::setValue(Settings::decFormatIndex, index);
    EventBus::instance().post(Events::TBXDecimalFormatUpdated, this);
    emit stateChanged();
}

void PreferenceController::changeColorSchemeIndex(int index)
{
    m_colorIndex = index;
    Settings::setValue(Settings::colorSchemeIndex, index);
    EventBus::instance().post(Events::TBXColorSchemeUpdated, this);
    emit stateChanged();
}

void PreferenceController::changePreferenceView(Pane pane)
{
    // The pane goes through paneFromIndex, so a Pane cast from an out-of-range number lands on
    // payment methods.
    m_pane = paneFromIndex(int(pane));
    emit stateChanged();
}

void PreferenceController::handleFirstRunDefaultsSetup()
{
    Log::entry(QStringLiteral("PreferenceController-handleFirstRunDefaultsSetup"));
    // The date order follows the decimal separator, not the locale's date order.
    if (m_locale.decimalPoint() == QLatin1String(".")) {
        m_decIndex = 0;
        m_dateIndex = 1;
    } else {
        m_decIndex = 1;
        m_dateIndex = 0;
    }
    Settings::setValue(Settings::decFormatIndex, m_decIndex);
    Settings::setValue(Settings::dateFormatIndex, m_dateIndex);
    // Only the first sidebar favourite with this name is removed.
    SidebarFavorites::removeFirstNamed(QStringLiteral("StashInbox"));
    emit stateChanged();
}

bool PreferenceController::commitChanges(QString *error)
{
    // With no saver there is nothing to fail, so the commit counts as done.
    if (!m_saver)
        return true;
    QString message;
    if (m_saver(&message))
        return true;
    if (error)
        *error = message;
    // The caller gets the message and the user also gets the alert.
    showDatabaseSaveError(message);
    return false;
}

void PreferenceController::showDatabaseSaveError(const QString &message)
{
    // The message is captured by value because the lambda runs later, after this call has
    // returned.
    MainQueue::async([message] {
        TBXRunAlertPanel::runWarning(
            QStringLiteral("Database Save Error"),
            QStringLiteral("An error saving the database has been detected. Your last change was not saved because "
                           "it may be invalid. It is recommended you quit and restart Stashly. If the problem "
                           "persists, please contact support. Error: %1")
                .arg(message),
            QStringLiteral("OK"));
    });
}
