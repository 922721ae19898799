#pragma once

#include <QElapsedTimer>

#include <algorithm>

// The shortest of `runs` timings of f, in milliseconds: the figure least disturbed
// by whatever else the machine is doing.
template<typename F>
double bestOf(int runs, F &&f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
