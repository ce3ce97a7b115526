// A small host for trying the link by hand: sends a histogram through the host data file, asks
// for an AutoFit, reads the result record back and shows its phases; it can also end the program.
//
//   tarlonhost [--protocol-dir DIR] --send COUNTS.txt [--update] --autofit --result [--out FILE]
//   tarlonhost --exit
//
// COUNTS.txt holds the counts of channels 0, 1, 2, ... as numbers separated by blanks or line
// ends: at most 513 (channels 0 to 512, what the host data file carries); a longer list is
// refused unless its counts past channel 512 are all 0. The program must be running as the same user. The protocol folder is the
// program's: "Pro" in the user folder (TARLON_USER_DIR or the XDG data folder) unless given. The
// program's socket is found by the program's own rule: TARLON_LINK_DIR, else
// $XDG_RUNTIME_DIR/tarlon, else "tarlon-link" in the user's cache folder.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "tools/hostpeer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tarlonhost [--protocol-dir DIR] [--send COUNTS.txt [--update]] [--autofit]\n"
                 "                  [--result [--out FILE]] [--exit] [--wait SECONDS]\n");
    return 2;
}

// The counts of the file, every one of them; false (with `problem`) when it cannot be read or
// holds a value that is no count, or counts the host data file has no room for.
bool ReadCounts(const std::string& path, std::vector<float>& counts, std::string& problem) {
    std::ifstream in(path);
    if (!in) {
        problem = path + " cannot be read";
        return false;
    }
    std::string token;
    double total = 0.0, beyond = 0.0;
    std::size_t read = 0;
    while (in >> token) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (end == token.c_str() || *end != '\0' || !(v >= 0.0) || v > 1e9) {
            problem = path + " holds a value that is not a count (\"" + token + "\", count " + std::to_string(read + 1) + ")";
            return false;
        }
        ++read;
        total += v;
        if (read <= static_cast<std::size_t>(hostpeer::kHostChannels)) counts.push_back(static_cast<float>(v));
        else beyond += v;
    }
    if (counts.empty()) {
        problem = path + " holds no counts";
        return false;
    }
    // The host data file carries channels 0 to 512: counts past them would be lost without a word.
    // Empty channels past them lose nothing.
    if (beyond > 0.0) {
        char text[160];
        std::snprintf(text, sizeof text, "%g of its %g cells lie past channel %d", beyond, total,
                      hostpeer::kHostChannels - 1);
        problem = path + " holds " + std::to_string(read) + " counts, but the host data file carries only channels 0 to " +
                  std::to_string(hostpeer::kHostChannels - 1) + ": " + text +
                  " and would be lost. Nothing was sent; combine neighbouring channels into " +
                  std::to_string(hostpeer::kHostChannels) + " counts or fewer and send those";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    std::string protocolDir, countsFile, outFile;
    bool update = false, autofit = false, result = false, exitProgram = false;
    int waitSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--protocol-dir") protocolDir = next();
        else if (a == "--send") countsFile = next();
        else if (a == "--update") update = true;
        else if (a == "--autofit") autofit = true;
        else if (a == "--result") result = true;
        else if (a == "--out") outFile = next();
        else if (a == "--exit") exitProgram = true;
        else if (a == "--wait") waitSeconds = std::clamp(std::atoi(next().c_str()), 1, 86400);
        else return Usage();
    }
    if (protocolDir.empty()) protocolDir = platform::JoinPath(platform::KnownFolderPath(platform::KnownFolder::User), "Pro");

    // The counts are checked before anything is sent: a list the host data file cannot carry
    // whole is refused, never cut.
    std::vector<float> counts;
    if (!countsFile.empty()) {
        std::string problem;
        if (!ReadCounts(countsFile, counts, problem)) {
            std::fprintf(stderr, "tarlonhost: %s.\n", problem.c_str());
            return 1;
        }
    }

    // Each answer is waited for as long as the user said to wait: a program fitting on a busy
    // processor answers late, not never.
    hostpeer::HostConversation host(waitSeconds * 1000);
    if (!host.Open()) {
        std::string problem;
        if (platform::LinkFolder(&problem).empty()) std::fprintf(stderr, "tarlonhost: %s\n", problem.c_str());
        std::fprintf(stderr, "tarlonhost: the program does not answer on the link\n");
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);

    if (!countsFile.empty()) {
        std::string error;
        if (!hostpeer::WriteHostDataFile(protocolDir, update ? hostpeer::kUpdateDocument : hostpeer::kNewDocument,
                                         counts, &error)) {
            std::fprintf(stderr, "tarlonhost: cannot write the host data file: %s\n", error.c_str());
            return 1;
        }
        // The program deletes the file once it has taken it.
        const std::filesystem::path file = std::filesystem::path(protocolDir) / hostpeer::kHostDataFileName;
        while (std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (std::filesystem::exists(file)) {
            std::fprintf(stderr, "tarlonhost: the program did not take the histogram\n");
            return 1;
        }
    }
    if (autofit && !host.AskAutoFit()) {
        std::fprintf(stderr, "tarlonhost: the AutoFit request was not answered\n");
        return 1;
    }
    if (host.Refused()) {
        std::fprintf(stderr, "tarlonhost: the program refused the histogram: nothing was fitted, no results\n");
        return 1;
    }
    if (result) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        const std::optional<QByteArray> blocks = host.Results(std::max(left, 1));
        if (!blocks) {
            std::fprintf(stderr, host.Refused()
                                     ? "tarlonhost: the program refused the histogram: no results\n"
                                     : "tarlonhost: no results (no fit has finished in time)\n");
            return 1;
        }
        if (!outFile.empty()) {
            std::ofstream out(outFile, std::ios::binary);
            out.write(blocks->constData(), blocks->size());
        }
        for (const std::string& line : hostpeer::PanelLinesOfResult(*blocks)) {
            if (!line.empty()) std::printf("%s\n", line.c_str());
        }
        if (const auto p = hostpeer::PhasesOfResult(*blocks)) {
            std::printf("G1 %.2f %%  S %.2f %%  G2 %.2f %%\n", p->g1, p->s, p->g2);
        } else {
            std::printf("no phases (the fit failed)\n");
        }
    }
    if (exitProgram && !host.AskExit()) {
        std::fprintf(stderr, "tarlonhost: the program refused to end\n");
        return 1;
    }
    return 0;
}
