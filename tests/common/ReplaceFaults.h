// Faults put into a file replacement from a test, through the replacement's
// fault hook, each for the life of a guard.
#ifndef QUILLIN_REPLACEFAULTS_H
#define QUILLIN_REPLACEFAULTS_H

#include "FileReplace.h"

// Puts `hook` in place, and no hook again at the end.
class FaultHook {
public:
    explicit FaultHook(crt::ReplaceFaultHook hook) { crt::SetReplaceFaultHook(hook); }
    ~FaultHook() { crt::SetReplaceFaultHook(nullptr); }
    FaultHook(const FaultHook&) = delete;
    FaultHook& operator=(const FaultHook&) = delete;
};

// Makes `step` fail with `error`: every time it comes, or with `nth` above
// 0 only the nth time.
class FailingStep {
public:
    FailingStep(crt::ReplaceStep step, int error, int nth = 0) : hook_(&Hook)
    {
        step_ = step;
        error_ = error;
        nth_ = nth;
        seen_ = 0;
    }

private:
    static int Hook(crt::ReplaceStep step)
    {
        if (step != step_)
            return 0;
        ++seen_;
        return nth_ == 0 || seen_ == nth_ ? error_ : 0;
    }
    static inline crt::ReplaceStep step_{};
    static inline int error_ = 0;
    static inline int nth_ = 0;
    static inline int seen_ = 0;
    FaultHook hook_;
};

#endif
