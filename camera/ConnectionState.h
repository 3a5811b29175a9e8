// The state of the connection to the camera, kept by the camera link. Every window reads it;
// only the link moves it, one event at a time, through NextConnectionState.
#pragma once

#include <cstdint>

namespace camera {

enum class ConnectionState : std::uint8_t {
    NoPort,         ///< no port is open or held
    NoAnswer,       ///< a port is open (or held by its name after it went away), no camera answers
    NotIdentified,  ///< a camera answers, but its identification reads failed
    NotConfigured,  ///< identified; its register map and catalogue are not (or not yet) in the store
    Configured,     ///< identified, its catalogue built: every poll and panel works
};

enum class ConnectionEvent : std::uint8_t {
    PortOpened,            ///< a port was opened (a camera may or may not be behind it)
    PortClosed,            ///< the port was closed or could not be opened
    PortLost,              ///< the port went away; it is held by its name until it opens again
    CameraSilent,          ///< the camera gave no answer (a poll, a presence check)
    CameraAnswered,        ///< "Ping" was answered
    Identified,            ///< the configuration and the identity texts were read
    IdentificationFailed,  ///< the camera answers, but its configuration or identity could not be read
    CameraChanged,         ///< identified as another camera than the one before
    MapLoaded,             ///< the configuration's register map loaded and its catalogue was built
    MapMissing,            ///< the configuration's register map could not be loaded
};

/// The state after `event` in `state`. An event that does not apply in a state leaves it.
ConnectionState NextConnectionState(ConnectionState state, ConnectionEvent event);

/// A port is open or held: the reconnect tick watches the camera.
constexpr bool HasPort(ConnectionState state) { return state != ConnectionState::NoPort; }
/// A camera answered the last presence check or poll.
constexpr bool CameraPresent(ConnectionState state) { return state >= ConnectionState::NotIdentified; }

const char* ConnectionStateName(ConnectionState state);
const char* ConnectionEventName(ConnectionEvent event);

}  // namespace camera
