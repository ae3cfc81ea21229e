#pragma once

#include <QString>

#include <functional>

class QWebEnginePage;

// Keeps what a page shows as a web archive.
namespace PageArchiver {

// The title the page gives itself; empty when it has none (the engine then
// reports its address instead).
QString titleOf(const QWebEnginePage *page);

// Writes the page's archive into `folder` under its title made safe; calls
// `done` with the path, or with an empty path and the reason.
void archive(QWebEnginePage *page, const QString &folder,
             std::function<void(const QString &path, const QString &error)> done);

} // namespace PageArchiver
