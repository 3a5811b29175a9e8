/*
 * Turns a termination signal, read from a descriptor, into an orderly exit run on the event loop.
 */
#include "TerminationRelay.h"

#include "CCorvel_5Dlg.h"

#include "platform/ProcessSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

std::unique_ptr<QSocketNotifier> RelayTerminationSignals(QObject* app, CCorvel_5Dlg* const& mainWindow)
{
    auto termination = std::make_unique<QSocketNotifier>(platform::TerminationSignalFd(), QSocketNotifier::Read);
    // Captures the caller's pointer by reference, so it sees a window set later, or null; that
    // pointer must outlive the notifier.
    QObject::connect(termination.get(), &QSocketNotifier::activated, app, [&mainWindow] {
        platform::DrainTerminationSignals();
        if (mainWindow)
            mainWindow->OnTerminationSignal();
        QCoreApplication::exit(0);
    });
    return termination;
}
