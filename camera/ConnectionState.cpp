/*
 * Implements the connection state machine as a pure function of state and event, plus the display
 * names of both enums. Opening and closing a port set the state outright; every other event moves
 * it only from the states where it applies and otherwise leaves it unchanged.
 */
#include "camera/ConnectionState.h"

namespace camera {

ConnectionState NextConnectionState(ConnectionState state, ConnectionEvent event)
{
    using S = ConnectionState;
    switch (event) {
    case ConnectionEvent::PortOpened:
        return S::NoAnswer;
    case ConnectionEvent::PortClosed:
        return S::NoPort;
    case ConnectionEvent::PortLost:
    case ConnectionEvent::CameraSilent:
        // With a port, losing it or a silent camera drops any state to NoAnswer; a Configured
        // camera then needs CameraAnswered, Identified and MapLoaded again. Without a port nothing
        // changes.
        return HasPort(state) ? S::NoAnswer : state;
    case ConnectionEvent::CameraAnswered:
        // A camera that answered is not identified until its identification reads succeed.
        return state == S::NoAnswer ? S::NotIdentified : state;
    case ConnectionEvent::Identified:
        // The same camera read again keeps its configuration.
        return state == S::NotIdentified ? S::NotConfigured : state;
    case ConnectionEvent::CameraChanged:
        // Another camera's configuration is built anew.
        return CameraPresent(state) ? S::NotConfigured : state;
    case ConnectionEvent::IdentificationFailed:
        return CameraPresent(state) ? S::NotIdentified : state;
    case ConnectionEvent::MapLoaded:
        return state == S::NotConfigured ? S::Configured : state;
    case ConnectionEvent::MapMissing:
        // Only a configured camera loses its map; earlier states stay as they are.
        return state == S::Configured ? S::NotConfigured : state;
    }
    // Reached only for an event value outside the enumerators.
    return state;
}

const char* ConnectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::NoPort:
        return "no port";
    case ConnectionState::NoAnswer:
        return "no answer";
    case ConnectionState::NotIdentified:
        return "not identified";
    case ConnectionState::NotConfigured:
        return "not configured";
    case ConnectionState::Configured:
        return "configured";
    }
    return "?";
}

const char* ConnectionEventName(ConnectionEvent event)
{
    switch (event) {
    case ConnectionEvent::PortOpened:
        return "port opened";
    case ConnectionEvent::PortClosed:
        return "port closed";
    case ConnectionEvent::PortLost:
        return "port lost";
    case ConnectionEvent::CameraSilent:
        return "camera silent";
    case ConnectionEvent::CameraAnswered:
        return "camera answered";
    case ConnectionEvent::Identified:
        return "identified";
    case ConnectionEvent::IdentificationFailed:
        return "identification failed";
    case ConnectionEvent::CameraChanged:
        return "camera changed";
    case ConnectionEvent::MapLoaded:
        return "map loaded";
    case ConnectionEvent::MapMissing:
        return "map missing";
    }
    return "?";
}

}  // namespace camera
