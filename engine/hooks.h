// The engine's only ways out: a trace sink for its debugger trace and a message sink for the
// message boxes the input steps raise. No engine routine shows anything itself; the shell
// connects the sinks to its message-box service and tests record them.
#pragma once

#include <functional>
#include <string>

// Buttons and icons of a message, as the message-box service understands them.
enum EngineMessageFlags : unsigned {
    kMsgOk = 0x0,
    kMsgOkCancel = 0x1,
    kMsgYesNoCancel = 0x3,
    kMsgYesNo = 0x4,
    kMsgIconStop = 0x10,
    kMsgIconQuestion = 0x20,
    kMsgIconExclamation = 0x30,
    kMsgIconInformation = 0x40,
};

// Answers of a message.
enum EngineMessageAnswer : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

using EngineTraceSink = std::function<void(const char* text)>;
using EngineMessageSink = std::function<int(const char* text, const char* caption, unsigned flags)>;

// Installs the sinks; an empty function removes one. Without a message sink a message answers OK.
void SetEngineTraceSink(EngineTraceSink sink);
void SetEngineMessageSink(EngineMessageSink sink);

// Sends a trace text to the trace sink (a diagnostic line for whoever follows a run).
void EngineTrace(const char* text);

// Raises a message through the message sink and returns its answer.
int EngineMessage(const char* text, const char* caption, unsigned flags = kMsgOk);
