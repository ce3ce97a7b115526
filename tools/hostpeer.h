// The host's side of the link, for the command-line host and for tests that act as the host:
// the host data file, the conversation with "TARLON"/"Data", and reading the result record.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ddelink.h"

namespace hostpeer {

constexpr const char* kHostDataFileName = "LMRA_YDat.tmp";
constexpr std::int32_t kNewDocument = 42003;
constexpr std::int32_t kUpdateDocument = 42019;
constexpr int kHostChannels = 513;

// The 2056 bytes of a host data file: the code, then the counts of channels 0 to 512 (missing
// channels are 0, extra ones are dropped).
std::string HostRecord(std::int32_t code, const std::vector<float>& counts);
// Writes the host data file into the folder the program watches, whole: written aside, then
// renamed into place. False with `error` filled when it cannot.
bool WriteHostDataFile(const std::string& folder, std::int32_t code, const std::vector<float>& counts,
                       std::string* error = nullptr);

// The phases of the first population in the current result of a TEXT answer, read from its
// result panel; nullopt when the record is not a whole answer or holds no phases (a failed fit).
struct Phases {
    double g1 = 0, s = 0, g2 = 0;
};
std::optional<Phases> PhasesOfResult(const QByteArray& blocks);
// The panel lines of the current result, for showing.
std::vector<std::string> PanelLinesOfResult(const QByteArray& blocks);

// A conversation with the program, as the host holds it.
class HostConversation {
public:
    explicit HostConversation(int timeoutMs = 5000) : link_(timeoutMs) {}
    // Connects to "TARLON" with the topic "Data"; false when the program is not there or refuses.
    bool Open(const std::string& topic = "Data");
    // Asks for an AutoFit of the active document (the program answers "no advise loop").
    bool AskAutoFit();
    // Requests "TEXT" until results come or `waitMs` has passed; at once nothing when the
    // program says it refused the histogram.
    std::optional<QByteArray> Results(int waitMs);
    // Whether an answer said that the program refused the host's last histogram: no results
    // will come for it.
    bool Refused() const { return refused_; }
    // Asks the program to end.
    bool AskExit();
    // Sends one of the host's window messages (0x402 data ready, 0x404 import the record).
    bool SendMessage(std::uint32_t message);
    platform::LinkClient& Link() { return link_; }

private:
    void Note(const std::optional<platform::LinkFrame>& answer);

    platform::LinkClient link_;
    bool refused_ = false;
};

}  // namespace hostpeer
