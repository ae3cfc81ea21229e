#pragma once

#include "barcode/scanner/LookupProvider.h"

#include <QJsonObject>

// The keyless services that answer in JSON. Each reads its own answers into
// the lookup record; anything but a clear "found" or "not found" is a failure
// (or a limit) that moves the lookup on to the next service.

// UPCitemdb's trial lookup: any UPC, EAN or ISBN; 6 requests a minute.
class UpcItemDbLookup : public LookupProvider
{
public:
    QString name() const override { return QStringLiteral("upcitemdb"); }
    bool knows(const QString &code) const override;
    QUrl defaultBase() const override { return QUrl(QStringLiteral("https://api.upcitemdb.com")); }
    int minimumIntervalMs() const override { return 10000; }
    LookupOutcome lookup(const QString &code, const LookupHttp &http) override;

    static QVariantMap recordOf(const QJsonObject &item);
};

// Open Food Facts, then Open Products Facts (the same API); 15 product reads
// a minute. An override of the base address serves both.
class OpenFoodFactsLookup : public LookupProvider
{
public:
    QString name() const override { return QStringLiteral("openfoodfacts"); }
    bool knows(const QString &code) const override;
    QUrl defaultBase() const override { return QUrl(QStringLiteral("https://world.openfoodfacts.org")); }
    int minimumIntervalMs() const override { return 4000; }
    LookupOutcome lookup(const QString &code, const LookupHttp &http) override;

    static QVariantMap recordOf(const QJsonObject &product);
};

// Open Library's books API, for ISBN codes (978, 979); 180 requests a minute.
class OpenLibraryLookup : public LookupProvider
{
public:
    QString name() const override { return QStringLiteral("openlibrary"); }
    bool knows(const QString &code) const override;
    QUrl defaultBase() const override { return QUrl(QStringLiteral("https://openlibrary.org")); }
    int minimumIntervalMs() const override { return 350; }
    LookupOutcome lookup(const QString &code, const LookupHttp &http) override;

    static QVariantMap recordOf(const QJsonObject &book);
};
