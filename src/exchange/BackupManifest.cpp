/*
 * Turns a BackupManifest into indented JSON and reads one back, refusing text that is not a
 * manifest this version reads. fromJson checks the version, then the package name and record
 * count, then each checksum, and stops at the first problem with its reason.
 */
#include "exchange/BackupManifest.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray BackupManifest::toJson() const
{
    QJsonObject list;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        list.insert(it.key(), QString::fromLatin1(it.value()));
    const QJsonObject root { { QStringLiteral("version"), version },
                             { QStringLiteral("package"), package },
                             { QStringLiteral("recordCount"), recordCount },
                             { QStringLiteral("sha256"), list } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<BackupManifest> BackupManifest::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    const QJsonObject root = doc.object();
    const auto fail = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("its table of contents is unreadable"));
    BackupManifest m;
    // A missing or non-integer version reads as 0 and fails the next check.
    m.version = root.value(QStringLiteral("version")).toInt(0);
    if (m.version < 1)
        return fail(QStringLiteral("its table of contents has no version"));
    if (m.version > CurrentVersion)
        return fail(QStringLiteral("it was made by a newer version of Stashly"));
    m.package = root.value(QStringLiteral("package")).toString();
    const QJsonValue count = root.value(QStringLiteral("recordCount"));
    // JSON numbers are doubles, so the count must be a number and not negative. A missing or text
    // count is refused.
    if (m.package.isEmpty() || !count.isDouble() || count.toDouble() < 0)
        return fail(QStringLiteral("its table of contents is incomplete"));
    m.recordCount = qint64(count.toDouble());
    // A manifest without "sha256" gives an empty object, and it is accepted with no files listed.
    const QJsonObject list = root.value(QStringLiteral("sha256")).toObject();
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const QByteArray hex = it.value().toString().toLatin1();
        // fromHex skips characters that are not hex digits, so 64 characters decode to 32 bytes
        // only when every one of them is a hex digit.
        if (hex.size() != 64 || QByteArray::fromHex(hex).size() != 32)
            return fail(QStringLiteral("its table of contents names a bad checksum for %1").arg(it.key()));
        m.files.insert(it.key(), hex.toLower());
    }
    return m;
}
