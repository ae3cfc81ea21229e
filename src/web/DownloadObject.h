#pragma once

#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;

// One running download of the download panel.
struct DownloadObject
{
    QString dlPath; // the requested address; downloads are found by it
    QString savePath; // where the file goes
    QString filename; // the name shown
    qint64 dlSize = 0; // expected size (10000 while it is unknown)
    qint64 currProgress = 0;
    int tableindex = 0;
    bool handleDownload = false;
    bool indeterminateProgress = false;
    QPointer<QWebEngineDownloadRequest> download;
};
