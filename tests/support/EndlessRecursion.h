// EndlessRecursion.h -- a recursion that nothing bounds, for the crash
// tests of a stack overflow.
#ifndef TARVELKIT_TESTS_SUPPORT_ENDLESS_RECURSION_H
#define TARVELKIT_TESTS_SUPPORT_ENDLESS_RECURSION_H

// The flag, never cleared, keeps the compiler from seeing an endless call.
inline volatile bool keepDescending = true;

// Runs until the stack is gone.
__attribute__((noinline)) inline unsigned descend(unsigned depth)
{
    volatile char frame[512];
    frame[0] = (char)depth;
    unsigned below = keepDescending ? descend(depth + 1) : 0;
    return below + (unsigned char)frame[0];
}

#endif
