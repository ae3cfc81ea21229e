#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The table of contents every backup carries at the root of its archive: the
// package folder's name, how many records the store holds and the SHA-256 of
// every file of the package, so that a restore can tell a damaged archive
// before anything is switched. Archives made by other tools have none.
struct BackupManifest
{
    static inline const QString FileName = QStringLiteral("stashly-backup.json");
    static constexpr int CurrentVersion = 1;

    int version = CurrentVersion;
    QString package; // the package folder's name
    qint64 recordCount = 0;
    // Path inside the package ('/'-separated) → SHA-256 in lower-case hex.
    QMap<QString, QByteArray> files;

    QByteArray toJson() const;
    // None, with the reason, when the text is not a manifest this version reads.
    static std::optional<BackupManifest> fromJson(const QByteArray &json, QString *error);
};
