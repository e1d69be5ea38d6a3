#pragma once

#include "ToolSession.h"

// Runs the session's command and returns the exit status; UsageError for bad words.
int RunCommand(ToolSession& session);

// The commands by group.
int RunReadCommand(ToolSession& session, bool& handled);
int RunFileCommand(ToolSession& session, bool& handled);
int RunAccountCommand(ToolSession& session, bool& handled);
