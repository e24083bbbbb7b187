#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The processor's block callback runs the core with denormals flushed to
// zero and read as zero (FTZ and DAZ); tests and benchmarks that drive the
// core or a stage hold one of these so they run it the same way. Counted, so
// holders may end in any order: the flags return to what they were when the
// last one ends.
class DenormalsFlushed
{
public:
    DenormalsFlushed() noexcept
    {
#if defined(__SSE__)
        if (holders++ == 0)
        {
            saved = _mm_getcsr();
            _mm_setcsr(saved | 0x8040u);
        }
#endif
    }

    ~DenormalsFlushed()
    {
#if defined(__SSE__)
        if (--holders == 0)
            _mm_setcsr(saved);
#endif
    }

    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
    static inline int holders = 0;
    static inline unsigned int saved = 0;
};
