/*
 * Steps and frees chains of coroutines in which a routine awaiting another holds it as its child.
 * Each step descends to the innermost child, and a parent resumes only after its child has ended.
 */
#include "Engine/Core/Routine.h"

namespace Engine {

// Frees the innermost frame first, since a nested routine may refer to locals of its parent.
void Routine::DestroyChain(Handle h) {
    if (!h) return;
    DestroyChain(std::exchange(h.promise().child, {}));
    h.destroy();
}

void Routine::Destroy() { DestroyChain(std::exchange(handle_, {})); }

bool Routine::StepFirst() {
    handle_.resume();
    if (handle_.promise().error && handle_.done()) std::rethrow_exception(handle_.promise().error);
    return handle_.done();
}

bool Routine::StepHandle(Handle h) {
    auto& p = h.promise();
    if (p.child) {
        if (!StepHandle(p.child)) return false;
        // The nested routine ended: continue the parent this frame; its failure surfaces at the
        // parent's co_await.
        p.childError = p.child.promise().error;
        // The error is copied out beforehand because this frees the child's promise.
        DestroyChain(std::exchange(p.child, {}));
    } else if (p.keepWaiting) {
        if (p.keepWaiting()) return false;
        p.keepWaiting = nullptr;
        p.keepAlive.reset();
    }
    h.resume();
    return h.done();
}

bool Routine::Step() {
    if (Done()) return true;
    bool ended = StepHandle(handle_);
    if (ended && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    return ended;
}

} // namespace Engine
