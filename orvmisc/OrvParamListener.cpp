/*
 * A dying listener leaves its stores; only known readings reach OnParamChanged.
 */
#include "orvmisc/OrvParamListener.h"

#include "orvmisc/OrvParamStorage.h"

OrvParamListener::~OrvParamListener()
{
    OrvParamStorage::ForgetListener(this);
}

void OrvParamListener::OnParamReading(const _OrvStParam* param, bool known)
{
    if (known)
        OnParamChanged(param);
}
