// The message-box service: every message the program shows goes through ShowMessage.
//
// The program installs QtMessageBoxService at start-up; until a service is installed messages go
// to standard error and take the default answer, so nothing ever waits for a click in a test.
// Tests install a ScriptedMessageBoxes that records every message and answers from a script.
//
// Buttons, icons and answers use the values of engine/hooks.h (kMsgOk, kMsgYesNo,
// kMsgIconExclamation, kAnswerOk, ...), so the engine's messages pass through unchanged.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "engine/hooks.h"

namespace platform {

constexpr unsigned kMsgButtonMask = 0x0F;
constexpr unsigned kMsgIconMask = 0xF0;

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the message and returns the answer (kAnswerOk, kAnswerCancel, kAnswerYes, kAnswerNo).
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// The answer a message takes when nobody is asked: OK, or Yes for the yes/no kinds.
int DefaultAnswer(unsigned flags);

// Installs a service (not owned; null returns to the fallback) and returns the previous one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);
MessageBoxService* CurrentMessageBoxService();

// Shows a message through the installed service.
int ShowMessage(const std::string& text, const std::string& caption = "Tarlon",
                unsigned flags = kMsgOk);

// How many messages were shown since the program started (a step that must say something when
// nothing else did compares the count before and after).
std::size_t MessagesShown();

// Routes the compute and input engines' messages (EngineMessage) to ShowMessage.
void ConnectEngineMessages();

// The program's service: a modal QMessageBox. Without a QApplication it behaves like the
// fallback (standard error, default answer).
class QtMessageBoxService : public MessageBoxService {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;
};

// The test service: records each message and answers from the script, then the default answer.
// It installs itself while it lives and puts the previous service back when it goes.
class ScriptedMessageBoxes : public MessageBoxService {
public:
    struct Message {
        std::string text;
        std::string caption;
        unsigned flags = 0;
    };

    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

    // Queues the answers of the next messages, in order.
    void Answer(int answer) { script_.push_back(answer); }
    // The next message stays open for `ms` before it is answered, the program's events running
    // meanwhile, as a box does that nobody at the screen answers (test seam: for the link tests)
    void HoldNextOpen(int ms) { holdMs_ = ms; }
    // test seam: whether a message is open now (read from the tests' host threads too)
    bool showing() const { return showing_; }

    // test seam: what the scripted message boxes were asked to show
    const std::vector<Message>& messages() const { return messages_; }
    std::size_t count() const { return messages_.size(); }
    // Text of the last message, empty when there was none.
    std::string last() const { return messages_.empty() ? std::string() : messages_.back().text; }
    void clear() { messages_.clear(); }

private:
    std::vector<Message> messages_;
    std::deque<int> script_;
    int holdMs_ = 0;
    std::atomic<bool> showing_{false};
    MessageBoxService* previous_ = nullptr;
};

}  // namespace platform
