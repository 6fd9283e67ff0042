// The Win32 window and drawing services as the chart code calls them: the real API on
// Windows, our own layer elsewhere.
#pragma once

#if defined(_WIN32)
#include "platform/windows/gbk_calls.h"
#else
#include "platform/linux/win32_api.h"
#endif
