#pragma once

#include "web/DownloadObject.h"

#include <QAbstractListModel>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class PolicyDelegate;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

// The downloads of the browser, one row each, for the whole run. A download
// announced by TBXMediaDownloadStarted gets a row and a transfer through the
// browser's profile (so it carries the shop's cookies); downloads the page
// engine starts itself pass the policy first. An existing file is never
// overwritten, and a failed transfer leaves no partial file.
class DownloadPanelController : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { FilenameRole = Qt::UserRole + 1, SizeRole, ProgressRole, IndeterminateRole, SavePathRole };

    DownloadPanelController(QWebEngineProfile *profile, PolicyDelegate *policy, QObject *parent = nullptr);
    ~DownloadPanelController() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const DownloadObject *findDownloadWithURL(const QString &url) const;
    const DownloadObject *entryAt(int row) const;

    // The row's cancel button.
    void cancelDownload(int row);

    bool isPanelVisible() const { return m_panelVisible; }
    bool isMessageVisible() const { return m_messageVisible; }
    const QString &messageTitle() const { return m_messageTitle; }
    const QString &messageText() const { return m_messageText; }

    // Asked for a destination when the engine downloads a file of no known
    // kind: the chosen path, or empty to cancel. Without one it is cancelled.
    void setSavePathChooser(std::function<QString(const QString &suggestedName)> chooser)
    {
        m_choosePath = std::move(chooser);
    }

    // The page engine offers a download (from a page, or one we started).
    void handleEngineDownload(QWebEngineDownloadRequest *request);

signals:
    void panelChanged();
    // A download finished in this file.
    void downloadFinished(const QString &path);
    void downloadFailed(const QString &url, const QString &error);

private:
    void handleMediaDownloadStarted(const QVariantMap &info);
    void adopt(DownloadObject &entry, QWebEngineDownloadRequest *request);
    void engineDownloadsItself(QWebEngineDownloadRequest *request);
    void updateProgress(QWebEngineDownloadRequest *request);
    void finished(QWebEngineDownloadRequest *request);
    void failed(QWebEngineDownloadRequest *request, const QString &error);
    int rowOf(const QWebEngineDownloadRequest *request) const;
    void removeRow(int row);
    void showMessage(const QString &title, const QString &text);

    QWebEngineProfile *m_profile;
    PolicyDelegate *m_policy;
    // Starts our own transfers; never shown.
    QWebEnginePage *m_transferPage = nullptr;
    std::vector<DownloadObject> m_entries;
    // The engine's request the policy is deciding about, which an entry made
    // meanwhile takes instead of starting a second transfer.
    QWebEngineDownloadRequest *m_offered = nullptr;
    bool m_panelVisible = false;
    bool m_messageVisible = false;
    QString m_messageTitle;
    QString m_messageText;
    QTimer m_hideMessage;
    std::function<QString(const QString &)> m_choosePath;
};
