#include "app/FileDropFilter.h"

#include <vector>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace varn::app {

namespace {

// A drag the target does not take, named on the status bar.
const QString kNotTakenHere = QStringLiteral("ここにはドロップできないファイルです：");

} // namespace

FileDropFilter* FileDropFilter::install(QWidget* target, Handler handler,
                                        std::optional<DropTarget> kinds, Refused refused)
{
    auto* filter = new FileDropFilter(target, std::move(handler), kinds, std::move(refused));
    target->setAcceptDrops(true);
    target->installEventFilter(filter);
    return filter;
}

FileDropFilter::FileDropFilter(QWidget* target, Handler handler, std::optional<DropTarget> kinds,
                               Refused refused)
    : QObject(target), handler_(std::move(handler)), kinds_(kinds), refused_(std::move(refused))
{}

bool FileDropFilter::takes(const QStringList& paths, bool entering)
{
    if (paths.isEmpty())
        return false;
    if (!kinds_)
        return true;
    std::vector<std::filesystem::path> files;
    files.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        files.emplace_back(path.toStdU16String());
    const std::optional<std::filesystem::path> refused = RefusedDrop(*kinds_, files);
    if (refused && entering && refused_)
        refused_(kNotTakenHere + QString::fromStdU16String(refused->filename().u16string()));
    return !refused;
}

QStringList FileDropFilter::localFiles(const QMimeData* mime)
{
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!takes(localFiles(drag->mimeData()), event->type() == QEvent::DragEnter))
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (!takes(paths, false)) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        handler_(paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace varn::app
