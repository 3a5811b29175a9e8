// A logout, a kill or Ctrl-C ends the program as its Exit command does.
#pragma once

#include <QSocketNotifier>

#include <memory>

class CCorvel_5Dlg;

/// Acts on the termination signals (platform::InstallTerminationSignals, called before the
/// application object) in the event loop: the main window held in `mainWindow`, once there is
/// one, saves and closes as Exit does; the loop then ends, also that of a box or dialog running
/// its own (the port selector at start).
std::unique_ptr<QSocketNotifier> RelayTerminationSignals(QObject* app, CCorvel_5Dlg* const& mainWindow);
