// A change listener of the parameter store: panels, dialogs and the terminal implement it to
// hear about every successful, notified set of a parameter they registered for, and (through
// OnParamReading) about a value the camera no longer answers. A listener leaves every store it
// is registered in when it is destroyed.
#pragma once

#include <set>

struct _OrvStParam;
class OrvParamStorage;

class OrvParamListener {
public:
    OrvParamListener() = default;
    /// A copy starts with no registrations of its own.
    OrvParamListener(const OrvParamListener&) {}
    OrvParamListener& operator=(const OrvParamListener&) { return *this; }
    virtual ~OrvParamListener();

    /// Called on the thread that made the change, after the value is stored and written.
    /// The record is the store's live record; it stays valid for the call only.
    virtual void OnParamChanged(const _OrvStParam* param) = 0;
    /// Every notification of the store, with the camera's state of the value: `known` after a
    /// set the camera took, false when a read of a known value failed, was refused or was not
    /// answered (the record's value then is no reading and must not be shown or used). The
    /// default passes known values to OnParamChanged and drops the rest.
    virtual void OnParamReading(const _OrvStParam* param, bool known);

private:
    friend class OrvParamStorage;
    /// Stores this listener is registered in; guarded by the store's listener mutex.
    std::set<OrvParamStorage*> stores_;
};
