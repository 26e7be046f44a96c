#pragma once

#include <functional>

#include "platform/core/fileerror.h"

// The cause of the CArchiveException f throws, none when it returns. Other exceptions fail the
// test on their own.
inline CArchiveException::Cause ArchiveFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}
