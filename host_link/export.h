// The one export macro: C linkage and default visibility; everything else is hidden.
#pragma once

#if defined(_WIN32)
#define KESTRUM_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
