/*
 * Offers the command to the read, file and account groups in turn, stops at the first that sets
 * handled, and throws UsageError when none does.
 */
#include "Commands.h"

int RunCommand(ToolSession& session) {
    bool handled = false;
    for (auto* group : {&RunReadCommand, &RunFileCommand, &RunAccountCommand}) {
        int code = group(session, handled);
        if (handled) return code;
    }
    throw UsageError("unknown command " + session.Options().command);
}
