#pragma once

/// Heap allocations made through operator new since the program started. The
/// replacement operators live in allocationcount.cpp, a translation unit of their
/// own: inlined into a caller's `new`, the replacement delete's free() reads to the
/// compiler as freeing what the built-in new returned (GCC 14's mismatched-new-delete).
long allocationCount();
