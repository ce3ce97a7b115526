/*
 * Packs a histogram into the fixed binary record the program picks up from a folder, and holds the
 * request-and-answer conversation that gets the fit back. The bytes of a data answer go to the
 * panel readers, which cut out fixed-width text lines and search them for phase percentages. A
 * conversation has to be opened before its other calls, and they share one refusal flag, updated
 * from the negative acknowledgements.
 */
#include "tools/hostpeer.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/blocks.h"
#include "engine/wholefile.h"

namespace hostpeer {

std::string HostRecord(std::int32_t code, const std::vector<float>& counts) {
    std::string out(4 + 4 * kHostChannels, '\0');
    // Shifts put the low byte first whatever the machine's byte order: code 42003 (0xA413) becomes
    // 13 A4 00 00.
    auto put = [&out](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, static_cast<std::uint32_t>(code));
    for (int c = 0; c < kHostChannels && c < static_cast<int>(counts.size()); ++c) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &counts[static_cast<std::size_t>(c)], sizeof bits);
        // Channel c starts at byte 4 + 4c, so channel 512 fills bytes 2052 to 2055, the record's
        // last.
        put(4 + 4 * static_cast<std::size_t>(c), bits);
    }
    return out;
}

bool WriteHostDataFile(const std::string& folder, std::int32_t code, const std::vector<float>& counts,
                       std::string* error) {
    return WriteWholeFile(folder + "/" + kHostDataFileName, HostRecord(code, counts), error);
}

std::vector<std::string> PanelLinesOfResult(const QByteArray& blocks) {
    std::vector<std::string> lines;
    // The lines are read at fixed offsets, so a shorter record would be read past its end.
    if (static_cast<std::size_t>(blocks.size()) < sizeof(ResultBlock)) return lines;
    constexpr std::size_t at = offsetof(ResultBlock, PanelLines);
    constexpr std::size_t width = 80;
    for (int n = 0; n < 66; ++n) {
        const char* line = blocks.constData() + at + width * static_cast<std::size_t>(n);
        // A line that fills all 80 characters has no terminating zero; the length is therefore
        // bounded by the width.
        lines.emplace_back(line, strnlen(line, width));
    }
    return lines;
}

std::optional<Phases> PhasesOfResult(const QByteArray& blocks) {
    // The labels of the panel, certain and doubtful; the first population's lines come first.
    struct Label {
        const char* text;
        double Phases::*field;
    };
    const Label labels[] = {{"% G1 =", &Phases::g1}, {"% S  =", &Phases::s}, {"? %S ? =", &Phases::s},
                            {"% G2 =", &Phases::g2}, {"? %G2 ?=", &Phases::g2}};
    Phases p;
    bool seen[3] = {false, false, false};
    for (const std::string& line : PanelLinesOfResult(blocks)) {
        for (const Label& l : labels) {
            // The label must open the line; the same text further along does not count.
            if (line.rfind(l.text, 0) != 0) continue;
            const int slot = l.field == &Phases::g1 ? 0 : l.field == &Phases::s ? 1 : 2;
            // The first match wins, certain or doubtful, so later populations cannot overwrite the
            // first one's value.
            if (seen[slot]) continue;
            seen[slot] = true;
            p.*l.field = std::strtod(line.c_str() + std::strlen(l.text), nullptr);
        }
    }
    if (!seen[0] || !seen[1] || !seen[2]) return std::nullopt;
    return p;
}

// ---------------------------------------------------------------------------------------------

using platform::LinkFrame;
using platform::LinkType;

bool HostConversation::Open(const std::string& topic) {
    if (!link_.ConnectTo("TARLON")) return false;
    const auto answer = link_.Call(LinkFrame{LinkType::Connect, "TARLON", topic, 0, 0, {}});
    return answer && answer->type == LinkType::Ack && answer->x == 1;
}

void HostConversation::Note(const std::optional<LinkFrame>& answer) {
    // Other answers leave the flag alone, but a negative acknowledgement with a different reason
    // clears it.
    if (answer && answer->type == LinkType::Ack && answer->x == 0) refused_ = answer->y == platform::kNoDataRefused;
}

bool HostConversation::AskAutoFit() {
    const auto answer = link_.Call(LinkFrame{LinkType::AdvStart, "AUTOFITRESULT", {}, platform::CF_TEXT, 0, {}});
    Note(answer);
    // True means only that an answer came; a refusal shows in the flag.
    return answer.has_value();
}

std::optional<QByteArray> HostConversation::Results(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Asks at least once, even with no time left; the deadline is checked only between requests.
    do {
        const auto answer = link_.Call(LinkFrame{LinkType::Request, "TEXT", {}, platform::CF_TEXT, 0, {}});
        if (!answer) return std::nullopt;
        if (answer->type == LinkType::Data) return answer->data;
        Note(answer);
        // The flag may already be set by an earlier AutoFit answer; then the first answer without
        // data ends the wait.
        if (refused_) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

bool HostConversation::AskExit() {
    const auto answer = link_.Call(LinkFrame{LinkType::AdvStart, "EXIT", {}, platform::CF_TEXT, 0, {}});
    return answer && answer->x == 1;
}

bool HostConversation::SendMessage(std::uint32_t message) {
    const auto answer = link_.Call(LinkFrame{LinkType::Message, {}, {}, message, 0, {}});
    return answer && answer->x == 1;
}

}  // namespace hostpeer
