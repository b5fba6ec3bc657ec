// What the host core library offers to programs and modules; the rest of it
// stays inside the library, where its calls are direct. (On Windows the core
// is a static library linked into each host program.)
#pragma once

#if defined(_WIN32)
#define AGSI_CORE_API
#else
#define AGSI_CORE_API __attribute__((visibility("default")))
#endif
