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

// Every file of the package at `library` (hidden ones too), names and
// contents: equal digests mean a command left the package as it was.
inline QByteArray packageDigest(const QString &library)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(library, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    for (const QString &path : paths) {
        QFile f(path);
        hash.addData(path.toUtf8());
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
    }
    return hash.result();
}
