// Starts the compute engine, runs a few command pairs and prints where the engine stands.
#include <cstdio>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"

int main() {
    CINIT_COMPUTE();
    std::printf("engine started: ExpTable(2001)=%.6g PowerTable(1)=%.6g\n", ExpTable(2001),
                static_cast<double>(cCurveArrays.PowerTable(1)));

    struct Pair { int16_t menu, choice; };
    const Pair pairs[] = {{3, 1}, {1, 4}, {99, 1}};
    for (Pair p : pairs) {
        int16_t done = 0;
        CRUN_COMPUTE(&p.menu, &p.choice, &done);
        std::printf("pair (%d, %d): states=%d done=%d\n", p.menu, p.choice, states, done);
    }
    return 0;
}
