// The batch log (Batch.log in the user folder): what each batch or watch run passed over and
// why, run after run. Each run's lines stand under a heading naming when it started and its first
// file; the log keeps its last lines only, so it never grows without bound.
#pragma once

#include <cstddef>
#include <string>

class BatchLog {
public:
    // The log keeps about this many lines: older ones go when a run adds to a longer log.
    static constexpr std::size_t kKeptLines = 4000;

    // A new run, from `folder`, beginning with `firstFile`: its lines go under its own heading,
    // written with its first line (a run with nothing to log adds nothing).
    void BeginRun(const std::string& path, const std::string& folder, const std::string& firstFile);
    // Appends one line of the run in hand (whatever it holds, one line in the file). False when
    // the log cannot take it: Problem() then says why.
    bool Append(const std::string& line);

    const std::string& Path() const { return path_; }
    // Why the log could not be written ("<path> is not a file"), empty when it could.
    const std::string& Problem() const { return problem_; }

private:
    // Drops the oldest lines of a log longer than kKeptLines.
    void KeepLastLines();

    std::string path_;
    std::string heading_;
    std::string problem_;
    bool written_ = false;
    std::size_t lines_ = 0;  // lines in the file, as far as this run knows
};
