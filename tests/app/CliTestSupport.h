#pragma once

#include "cli/CliCommand.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Runs stashly-cli in-process with its output captured.
inline int runCliCaptured(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
{
    QString o, e;
    QTextStream os(&o), es(&e);
    const int status = runCli(args, os, es);
    os.flush();
    es.flush();
    if (out)
        *out = o;
    if (err)
        *err = e;
    return status;
}

// Runs stashly-cli in-process on the library package at `library`.
inline int runCliOn(const QString &library, const QStringList &args, QString *out = nullptr, QString *err = nullptr)
{
    return runCliCaptured(QStringList { QStringLiteral("--library"), library } + args, out, err);
}

// A digest of every name and every file's bytes below `folder`: equal before
// and after a command that must leave the folder as it was.
inline QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    for (const QString &path : paths) {
        hash.addData(path.toUtf8());
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

// The same for a whole library package.
inline QByteArray packageDigest(const QString &library)
{
    return folderDigest(library);
}
