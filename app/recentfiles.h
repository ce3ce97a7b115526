// The recent-file list of the File menu: the last four files opened or saved, newest first. It is
// kept in the per-user QSettings file (never in the settings files Tarlon.ini and Supervisor.ini)
// and written at every change, so a program that is killed keeps it too; while a batch runs the
// changes are held in memory and written once at its end (a batch adds every file it reads, and a
// rewrite of the file costs more than the file's analysis). Only a regular file is read or
// written: a FIFO, a folder or a device standing at the file's name would block or refuse the
// program, and is left alone.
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

    // Reads the list from the QSettings file at `file`; later changes are written there. When
    // something other than a regular file stands at that name the list starts empty and the
    // returned text says why (empty otherwise).
    std::string Load(const std::string& file);
    // While held, changes stay in memory; Release writes them once.
    void Hold() { held_ = true; }
    void Release();
    // Writes changes not yet written (at the program's end).
    void Flush();
    // Puts a path first (taken out of where it stood before); the fifth entry goes.
    void Add(const std::string& path, const std::string& type);
    void Remove(std::size_t index);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    void Save();

    std::string file_;
    std::vector<Entry> entries_;
    bool held_ = false;
    bool unsaved_ = false;
};

// What stands at `path` when it exists but is not a regular file ("a folder", "a FIFO (named
// pipe)", "a device", "a socket", "a symbolic link that loops"); empty for a regular file and for
// a path where nothing stands.
std::string WhatStandsInsteadOfAFile(const std::string& path);

// A path as a line of text shows it: one longer than `maxChars` keeps its beginning and its end
// with "..." between them (cut between characters, never inside one).
std::string ShortenedForDisplay(const std::string& path, std::size_t maxChars);

// The menu text of entry `index` (0-based): "&1 " and the path; a long one shows as ".../" and its
// file's folder and name, and a name still too long for a menu line keeps its beginning and end.
// '&' is doubled so that it shows; a control character shows as "_".
std::string RecentFileMenuText(std::size_t index, const std::string& path);

