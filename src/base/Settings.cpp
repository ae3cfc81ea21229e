/*
 * Keeps one process-wide QSettings in INI format behind a mutex. The store is created on first use
 * from the override path or the per-user default; setFilePath syncs and drops it so that the next
 * call opens the new file. Each write is synced at once, and the first failure is kept as a
 * message until cleared. Typed reads fall back to the catalogue's stated defaults, and parse and
 * toText convert between command-line text and stored values by the key's catalogued type.
 */
#include "base/Settings.h"

#include "base/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <memory>

namespace {

// Guards the store, the override path and the write error together; each public method takes it
// before touching any of them.
QMutex &mutex()
{
    static QMutex m;
    return m;
}

QString &overridePath()
{
    static QString path;
    return path;
}

// Null until settingsLocked first creates it, and null again after setFilePath, which makes the
// next access reopen.
std::unique_ptr<QSettings> &store()
{
    static std::unique_ptr<QSettings> s;
    return s;
}

QString &lastWriteError()
{
    static QString error;
    return error;
}

// Callers hold the mutex.
bool synced(QSettings &s)
{
    // The sync flushes pending changes to disk; its status then tells whether the file could be
    // written.
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    // Only the first failure is kept, so a later failure cannot replace the message the user
    // should see first.
    if (lastWriteError().isEmpty())
        lastWriteError() = QStringLiteral("The settings file %1 could not be written.").arg(s.fileName());
    return false;
}

QString defaultFilePath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // When the platform reports no config folder, the settings go under the temporary folder
    // instead.
    if (config.isEmpty())
        config = QDir::tempPath();
    return QDir(config).filePath(QStringLiteral("Stashly2/Stashly2.ini"));
}

// Callers hold the mutex.
QSettings &settingsLocked()
{
    auto &s = store();
    if (!s) {
        // An empty override means the per-user default, which is how setFilePath with an empty
        // path returns to it.
        const QString path = overridePath().isEmpty() ? defaultFilePath() : overridePath();
        s = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return *s;
}

} // namespace

const QList<Settings::Key> &Settings::catalogue()
{
    // Built once on first call. An invalid defaultValue, written as {}, means no stated default;
    // only logLevel, colorSchemeIndex, lookupProviders and catalogueLocale state one.
    static const QList<Key> keys = {
        { DatabasePath, Type::Path, {}, QStringLiteral("where the library package lies") },
        { DownloadPath, Type::Path, {}, QStringLiteral("where web downloads are saved") },
        { firstRunDate, Type::Date, {}, QStringLiteral("first use of this library") },
        { defaultCurrencySymbol, Type::Text, {}, QStringLiteral("long form of the default currency") },
        { logLevel, Type::Integer, 0, QStringLiteral("how much is written to the log (0-2)") },
        { dateFormatIndex, Type::Integer, {}, QStringLiteral("date display format (0-2)") },
        { decFormatIndex, Type::Integer, {}, QStringLiteral("decimal and grouping symbols (0-1)") },
        { colorSchemeIndex, Type::Integer, 1, QStringLiteral("colour scheme of the detail card") },
        { viewMode, Type::Integer, {}, QStringLiteral("0 icon view, 1 list view, 2 enhanced view") },
        { photosAppDBPath, Type::Path, {}, QStringLiteral("the photo library database chosen by the user") },
        { defaultCameraUniqueIDForBarcodeScanning, Type::Text, {}, QStringLiteral("camera chosen for scanning") },
        { oldDBPathNeedingDeletion, Type::Path, {}, QStringLiteral("a replaced library to delete after a restore") },
        { messageCenterURL, Type::Text, {}, QStringLiteral("address of the message of the day; empty: none") },
        { lookupProviders, Type::Text, QStringLiteral("catalogue,upcitemdb,openfoodfacts,openlibrary"),
          QStringLiteral("product lookup services in the order asked; a service left out is off") },
        { lookupBaseURLPrefix + QStringLiteral("catalogue"),
          Type::Text,
          {},
          QStringLiteral("scheme, host and port that replace every regional catalogue endpoint") },
        { lookupBaseURLPrefix + QStringLiteral("upcitemdb"),
          Type::Text,
          {},
          QStringLiteral("scheme, host and port that replace the UPCitemdb service's own") },
        { lookupBaseURLPrefix + QStringLiteral("openfoodfacts"),
          Type::Text,
          {},
          QStringLiteral("scheme, host and port that replace Open Food Facts and Open Products Facts") },
        { lookupBaseURLPrefix + QStringLiteral("openlibrary"),
          Type::Text,
          {},
          QStringLiteral("scheme, host and port that replace Open Library's own") },
        { catalogueAccessKey, Type::Text, {}, QStringLiteral("product catalogue access key id; empty: not asked") },
        { catalogueSecretKey, Type::Text, {}, QStringLiteral("product catalogue secret key; empty: not asked") },
        { catalogueAssociateTag, Type::Text, {}, QStringLiteral("product catalogue associate tag; empty: not asked") },
        { catalogueLocale, Type::Text, QStringLiteral("US"),
          QStringLiteral("regional product catalogue (US, UK, DE, JP, CA, FR, IT, CN, ES)") },
    };
    return keys;
}

// Linear search by exact name; the returned pointer points into the static list, so it stays valid
// for the rest of the program.
const Settings::Key *Settings::find(const QString &name)
{
    for (const Key &key : catalogue())
        if (key.name == name)
            return &key;
    return nullptr;
}

void Settings::setFilePath(const QString &path)
{
    QMutexLocker lock(&mutex());
    // Pending writes reach the old file before it is dropped. This sync's status is not recorded
    // in writeError().
    if (store())
        store()->sync();
    store().reset();
    overridePath() = path;
}

QString Settings::filePath()
{
    QMutexLocker lock(&mutex());
    // Creates the store when needed, so the name reported is the file actually in use.
    return settingsLocked().fileName();
}

bool Settings::contains(const QString &key)
{
    QMutexLocker lock(&mutex());
    return settingsLocked().contains(key);
}

QVariant Settings::value(const QString &key)
{
    QMutexLocker lock(&mutex());
    return settingsLocked().value(key);
}

bool Settings::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&mutex());
    QSettings &s = settingsLocked();
    s.setValue(key, value);
    return synced(s);
}

bool Settings::remove(const QString &key)
{
    QMutexLocker lock(&mutex());
    QSettings &s = settingsLocked();
    s.remove(key);
    return synced(s);
}

QString Settings::writeError()
{
    QMutexLocker lock(&mutex());
    return lastWriteError();
}

void Settings::clearWriteError()
{
    QMutexLocker lock(&mutex());
    lastWriteError().clear();
}

bool Settings::isUsableFile(const QString &path, QString *why)
{
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (path.trimmed().isEmpty())
        return refuse(QStringLiteral("No settings file was given: --settings needs a path."));
    const QFileInfo info(path);
    // A path that does not exist yet is accepted only when its folder exists and can be written; a
    // symbolic link whose target is missing is refused first.
    if (!info.exists()) {
        if (info.isSymLink())
            return refuse(QStringLiteral("The settings file %1 is a symbolic link to nothing.").arg(path));
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir())
            return refuse(QStringLiteral("The settings file %1 cannot be made: there is no folder %2.")
                              .arg(path, folder.filePath()));
        if (!folder.isWritable())
            return refuse(QStringLiteral("The settings file %1 cannot be made: the folder %2 is not writable.")
                              .arg(path, folder.filePath()));
        return true;
    }
    if (info.isDir())
        return refuse(QStringLiteral("%1 is a folder, not a settings file.").arg(path));
    if (!info.isFile())
        return refuse(QStringLiteral("%1 is not a regular file, so it cannot be a settings file.").arg(path));
    if (!info.isWritable())
        return refuse(QStringLiteral("The settings file %1 cannot be written.").arg(path));
    // Files over 1 MiB are treated as foreign without being read.
    constexpr qint64 kLargest = 1 << 20;
    const QString notOurs = QStringLiteral("%1 is not a Stashly settings file; it is left as it is.").arg(path);
    if (info.size() > kLargest)
        return refuse(notOurs);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("The settings file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // An empty or whitespace-only file is accepted as a settings file not yet written.
    if (bytes.trimmed().isEmpty())
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Invalid UTF-8 or any NUL byte marks the content as not written by this program.
    if (utf8.hasError() || bytes.contains('\0'))
        return refuse(notOurs);
    // Each line must be blank, a comment starting with ';' or '#', a bracketed section header, or
    // key=value whose key does not start with '=' or whitespace; a trailing '\r' left by the split
    // on '\n' is matched by \s*.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(|[;#].*|\[[^\]]+\]|[^=\s][^=]*=.*)\s*$)"));
    bool general = false;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        if (!line.match(l).hasMatch())
            return refuse(notOurs);
        general = general || l.trimmed() == QLatin1String("[General]");
    }
    // A file made only of valid lines but without a [General] section is still refused.
    return general || refuse(notOurs);
}

int Settings::integer(const QString &key)
{
    const QVariant v = value(key);
    if (v.isValid()) {
        bool ok = false;
        // A stored value that does not convert to int falls back to the default: "abc" under
        // logLevel gives 0.
        const int i = v.toInt(&ok);
        if (ok)
            return i;
    }
    const Key *k = find(key);
    return k && k->defaultValue.isValid() ? k->defaultValue.toInt() : 0;
}

QString Settings::text(const QString &key)
{
    const QVariant v = value(key);
    // Any stored value, even an empty string, wins over the catalogue default.
    if (v.isValid())
        return v.toString();
    const Key *k = find(key);
    return k && k->defaultValue.isValid() ? k->defaultValue.toString() : QString();
}

QDateTime Settings::date(const QString &key)
{
    const QVariant v = value(key);
    // No default applies to dates; an invalid or unconvertible value gives an invalid QDateTime.
    if (v.canConvert<QDateTime>())
        return v.toDateTime();
    return {};
}

QVariant Settings::parse(const QString &key, const QString &text, QString *error)
{
    const Key *k = find(key);
    // A key missing from the catalogue is taken as text, so it is stored as given.
    const Type type = k ? k->type : Type::Text;
    switch (type) {
    case Type::Integer: {
        bool ok = false;
        // Surrounding spaces are allowed: " 2 " parses as 2, while "2.5" or "" fails with the
        // message.
        const int i = text.trimmed().toInt(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("%1 takes a whole number, not \"%2\"").arg(key, text);
            return {};
        }
        return i;
    }
    case Type::Date: {
        const QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (!dt.isValid()) {
            if (error)
                *error = QStringLiteral("%1 takes an ISO 8601 date, not \"%2\"").arg(key, text);
            return {};
        }
        return dt;
    }
    case Type::Path:
    case Type::Text:
        return text;
    }
    // Reached only for a Type value outside the enumerators handled above.
    return text;
}

QString Settings::toText(const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return {};
    const Key *k = find(key);
    if (k && k->type == Type::Date)
        return value.toDateTime().toUTC().toString(Qt::ISODate);
    return value.toString();
}
