// The table of the connection state: the state every event leads to from every state.
#include "camera/ConnectionState.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using camera::ConnectionEvent;
using camera::ConnectionState;
using camera::NextConnectionState;

constexpr ConnectionState P = ConnectionState::NoPort;
constexpr ConnectionState A = ConnectionState::NoAnswer;
constexpr ConnectionState I = ConnectionState::NotIdentified;
constexpr ConnectionState N = ConnectionState::NotConfigured;
constexpr ConnectionState C = ConnectionState::Configured;

constexpr std::array kStates = {P, A, I, N, C};

struct Row {
    ConnectionEvent event;
    /// The next state from each of kStates, in its order.
    std::array<ConnectionState, 5> next;
};

// Example failure: a camera that stops answering stays configured (its values on show), a port
// that opens keeps the last camera's identity, a refused identification passes for one, the
// same camera read again drops its configuration, or another camera keeps the one before.
TEST(ConnectionState, EveryEventFromEveryState)
{
    const Row rows[] = {
        //                                     no port  no answer  not ident.  not conf.  configured
        {ConnectionEvent::PortOpened,           {A,      A,         A,          A,         A}},
        {ConnectionEvent::PortClosed,           {P,      P,         P,          P,         P}},
        {ConnectionEvent::PortLost,             {P,      A,         A,          A,         A}},
        {ConnectionEvent::CameraSilent,         {P,      A,         A,          A,         A}},
        {ConnectionEvent::CameraAnswered,       {P,      I,         I,          N,         C}},
        {ConnectionEvent::Identified,           {P,      A,         N,          N,         C}},
        {ConnectionEvent::IdentificationFailed, {P,      A,         I,          I,         I}},
        {ConnectionEvent::CameraChanged,        {P,      A,         N,          N,         N}},
        {ConnectionEvent::MapLoaded,            {P,      A,         I,          C,         C}},
        {ConnectionEvent::MapMissing,           {P,      A,         I,          N,         N}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(camera::ConnectionEventName(row.event));
        for (std::size_t i = 0; i < kStates.size(); ++i)
            EXPECT_EQ(NextConnectionState(kStates[i], row.event), row.next[i])
                << "from " << camera::ConnectionStateName(kStates[i]) << " to "
                << camera::ConnectionStateName(NextConnectionState(kStates[i], row.event)) << ", not "
                << camera::ConnectionStateName(row.next[i]);
    }
}

}  // namespace
