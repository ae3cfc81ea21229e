#pragma once

#include "base/ImageFileLoader.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The latest picture dropped, pasted or taken: "tmpImage.jpg" in the
// library's Temp folder, from which the record thumbnail and the category
// photo are made. Also reads what a picture well is given.
class WorkingPicture
{
public:
    static inline const QString fileName = QStringLiteral("tmpImage.jpg");
    // Working pictures are kept at the strongest compression.
    static constexpr int quality = 0;
    // Thumbnails and category photos fit within this square.
    static constexpr int previewSide = 512;

    static QString path(const QString &package);

    // The picture one dropped name gives: first as an address (a web address
    // is fetched, with a time-out), then, when that gives no picture, as a
    // file path. Damaged pictures and files that are no pictures give none,
    // with the reason.
    static ImageFileLoader::Result read(const QString &nameOrAddress, int timeoutMs);
    // A file the user chose or named.
    static ImageFileLoader::Result readFile(const QString &path);

    // Writes `image` as the working picture; false with the reason.
    static bool store(const QImage &image, const QString &package, QString *why);
    // The working picture fitted within previewSide by previewSide.
    static ImageFileLoader::Result preview(const QString &package);
};
