#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QStringList>

#include "rom/FileType.h"

class QMimeData;
class QWidget;

namespace varn::app {

// Makes a control a drop target for files: it accepts a drag that carries local files and
// hands the dropped paths, in drop order, to the control's handler. Other drags are refused
// and every other event goes on to the control unchanged.
class FileDropFilter : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QStringList& paths)>;
    // Hears why a drag was refused: the text to show on the status bar.
    using Refused = std::function<void(const QString& text)>;

    // Installs a filter on `target` (which becomes its parent). With `kinds` the drag is
    // accepted only when the drop would be taken (RefusedDrop); otherwise the cursor shows no
    // drop and `refused` hears the file that is not taken.
    static FileDropFilter* install(QWidget* target, Handler handler,
                                   std::optional<DropTarget> kinds = std::nullopt,
                                   Refused refused = {});

    // The local file paths a drag or drop carries, in order.
    static QStringList localFiles(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileDropFilter(QWidget* target, Handler handler, std::optional<DropTarget> kinds,
                   Refused refused);
    // Whether a drag of `paths` may be dropped here; tells why not once a drag.
    bool takes(const QStringList& paths, bool entering);

    Handler handler_;
    std::optional<DropTarget> kinds_;
    Refused refused_;
};

} // namespace varn::app
