#include "ScriptPlayer.h"

void ScriptPlayer::SendDue(std::int64_t frame, const WasCalled& wasCalled, const Send& send) {
    waiting_ = false;
    for (; next_ < script_.size() && script_[next_].frame + delay_ <= frame; ++next_) {
        const ScriptMessage& message = script_[next_];
        if (message.after && !wasCalled(*message.after)) {
            waiting_ = true;
            // Due again in the next frame, and so is everything after it.
            delay_ += frame + 1 - (message.frame + delay_);
            return;
        }
        send(message);
    }
}
