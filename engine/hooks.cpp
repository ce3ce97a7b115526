/*
 * Passes trace lines and messages to replaceable callbacks, each held in a function-local static
 * so that it is constructed before first use, even during static initialization.
 */
#include "engine/hooks.h"

#include <utility>

namespace {
EngineTraceSink& TraceSink() {
    static EngineTraceSink sink;
    return sink;
}
EngineMessageSink& MessageSink() {
    static EngineMessageSink sink;
    return sink;
}
}  // namespace

// test seam: tests watch the engine's trace
void SetEngineTraceSink(EngineTraceSink sink) { TraceSink() = std::move(sink); }
void SetEngineMessageSink(EngineMessageSink sink) { MessageSink() = std::move(sink); }

void EngineTrace(const char* text) {
    // A null text reaches the sink as an empty string.
    if (TraceSink()) TraceSink()(text ? text : "");
}

int EngineMessage(const char* text, const char* caption, unsigned flags) {
    if (MessageSink()) return MessageSink()(text ? text : "", caption ? caption : "", flags);
    return kAnswerOk;
}
