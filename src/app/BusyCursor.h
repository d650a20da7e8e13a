#pragma once

#include <QApplication>
#include <QCursor>

namespace varn::app {

// Shows the busy cursor over the program while a command that may take long runs: from its
// making to the end of its scope, however the command ends. Message boxes shown meanwhile
// keep the ordinary cursor, since the program waits for the user there.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace varn::app
