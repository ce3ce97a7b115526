// The recent-file list of the File menu: the last four files opened or saved, newest first. It is
// kept in the per-user QSettings file (never in the settings files Tarlon.ini and Supervisor.ini)
// and written at every change, so a program that is killed keeps it too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class RecentFileList {
public:
    static constexpr std::size_t kEntries = 4;

    struct Entry {
        std::string path;
        // The file type it was opened as ("FCS", "BD", ...), which the open dialog's filter names;
        // empty for a document file, which needs none.
        std::string type;
    };

    // Reads the list from the QSettings file at `file`; later changes are written there.
    void Load(const std::string& file);
    // Puts a path first (taken out of where it stood before); the fifth entry goes.
    void Add(const std::string& path, const std::string& type);
    void Remove(std::size_t index);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    void Save() const;

    std::string file_;
    std::vector<Entry> entries_;
};

// The menu text of entry `index` (0-based): "&1 " and the path; a long one shows as ".../" and its
// file's folder and name (the name always whole). '&' is doubled so that it shows.
std::string RecentFileMenuText(std::size_t index, const std::string& path);

