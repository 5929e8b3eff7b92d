#pragma once

// For the fuzz program, which links the library's sources: every wait of the library divided
// by `divisor` (1 in the library itself), so thousands of commands fit in seconds.
namespace iclock {
void SetWaitDivisor(int divisor);
}
