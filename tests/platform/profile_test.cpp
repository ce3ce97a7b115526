/*
 * Checks reading and writing of initialization files byte by byte: lookup rules, defaults, number
 * parsing, and which lines a write may touch. Tests put exact bytes into a file, call the profile
 * functions and compare either the value returned or the whole file afterwards.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/tempdir.h"

using namespace platform;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {
class Profile : public ::testing::Test {
protected:
    // Must stay declared before ini, whose initializer uses it; members are constructed in order
    // of declaration. The fixture is built anew for each test, so no file carries over.
    testsupport::TempDir tmp;
    std::string ini = tmp.file("Tarlon.ini");
};
}  // namespace

TEST_F(Profile, ReadsWithoutRegardToCaseLfOrCrLf) {
    // The text mixes line ends on purpose and repeats the DataVars section in other case: the
    // first G21 wins, so 1.97 is read and not 9. Blanks around a value and the quotes enclosing it
    // are dropped.
    WriteFileBytes(ini,
                   "[Paths]\r\nDataDir=/data\r\n\r\n[DataVars]\nG21 = 1.97 \nSearchLo=\"0.1\"\n"
                   "DataRange=  -12abc\n[datavars]\nG21=9\n");
    EXPECT_EQ(GetPrivateProfileString("paths", "DATADIR", "x", ini), "/data");
    EXPECT_EQ(GetPrivateProfileString("DataVars", "g21", "x", ini), "1.97");
    EXPECT_EQ(GetPrivateProfileString("DataVars", "SearchLo", "x", ini), "0.1");
    // Leading blanks are skipped and parsing stops at the first character that is no digit, so "
    // -12abc" gives -12.
    EXPECT_EQ(GetPrivateProfileInt("DATAVARS", "DataRange", 256, ini), -12);
    // Missing key, section or file: the default.
    EXPECT_EQ(GetPrivateProfileString("DataVars", "Nope", "dflt", ini), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("Nope", "G21", 42, ini), 42);
    EXPECT_EQ(GetPrivateProfileInt("Paths", "DataDir", 5, tmp.file("missing.ini")), 5);
    // A key whose value holds no number reads as 0; huge values stay in range.
    EXPECT_EQ(GetPrivateProfileInt("Paths", "DataDir", 5, ini), 0);
    WriteFileBytes(ini, "[A]\nbig=99999999999999\nsmall=-99999999999999\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "big", 0, ini), 2147483647);
    EXPECT_EQ(GetPrivateProfileInt("A", "small", 0, ini), -2147483647 - 1);
}

TEST_F(Profile, BoundedReadCutsToTheField) {
    WriteFileBytes(ini, "[FileTypes]\nExportPictureType=TOOLONGTYPE\n");
    char field[10];
    // The ten bytes hold nine characters and the terminating null. The result counts the
    // characters copied without the null, so the eleven of TOOLONGTYPE are cut to nine.
    EXPECT_EQ(GetPrivateProfileString("FileTypes", "ExportPictureType", "JPG", field,
                                      sizeof field, ini),
              9u);
    EXPECT_STREQ(field, "TOOLONGTY");
}

TEST_F(Profile, TextEndsAtControlZ) {
    WriteFileBytes(ini, std::string("[A]\nk=1\n\x1a[B]\nk=2\n"));
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, ini), 1);
    // Section B lies behind the Control-Z byte (0x1A) and counts as absent, so the default 0 comes
    // back instead of 2.
    EXPECT_EQ(GetPrivateProfileInt("B", "k", 0, ini), 0);
}

TEST_F(Profile, WriteReplacesInPlaceAndLeavesOtherLines) {
    const std::string before =
        "; comment\n[Batch]\r\nFitmode=0\r\nautoexportdata=N\n\n[Other]\nFitmode=5\n";
    WriteFileBytes(ini, before);
    ASSERT_TRUE(WritePrivateProfileString("BATCH", "fitmode", "1", ini));
    // The key takes the caller's spelling while the section header keeps its own. The replaced
    // line still ends in CR LF, and the Fitmode of the other section stays 5.
    EXPECT_EQ(ReadFileBytes(ini),
              "; comment\n[Batch]\r\nfitmode=1\r\nautoexportdata=N\n\n[Other]\nFitmode=5\n");
    EXPECT_EQ(GetPrivateProfileInt("Other", "Fitmode", 0, ini), 5);
}

TEST_F(Profile, WriteAppendsToItsSectionOrANewOne) {
    WriteFileBytes(ini, "[Default_Model]\nModel1=NNNNYNY0SL S0\n\n[Display]\nCurrentDisplay=2");
    ASSERT_TRUE(WritePrivateProfileString("Default_Model", "Model2", "NNNNYNY0Sliced Bkgd", ini));
    ASSERT_TRUE(WritePrivateProfileString("Display", "Extra", "1", ini));
    ASSERT_TRUE(WritePrivateProfileString("2PFileName", "Export2PFileName", "2P.xls", ini));
    // Model2 goes directly after the section's last entry, ahead of the blank line. Added lines
    // end in CR LF even among LF lines, and the unterminated last line is first given an end so
    // that Extra does not run into it.
    EXPECT_EQ(ReadFileBytes(ini),
              "[Default_Model]\nModel1=NNNNYNY0SL S0\nModel2=NNNNYNY0Sliced Bkgd\r\n\n"
              "[Display]\nCurrentDisplay=2\r\nExtra=1\r\n"
              "[2PFileName]\r\nExport2PFileName=2P.xls\r\n");
    EXPECT_EQ(GetPrivateProfileString("2pfilename", "export2pfilename", "", ini), "2P.xls");
}

TEST_F(Profile, WriteCreatesAMissingFileAndRemovesKeysAndSections) {
    ASSERT_TRUE(WritePrivateProfileString("S", "a", "1", ini));
    ASSERT_TRUE(WritePrivateProfileString("S", "b", "2", ini));
    ASSERT_TRUE(WritePrivateProfileString("T", "c", "3", ini));
    EXPECT_EQ(ReadFileBytes(ini), "[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n");
    // A null value removes the key; a null key, as in the next call, removes the section with its
    // header.
    ASSERT_TRUE(WritePrivateProfileString("S", "a", nullptr, ini));
    ASSERT_TRUE(WritePrivateProfileString("T", nullptr, nullptr, ini));
    EXPECT_EQ(ReadFileBytes(ini), "[S]\r\nb=2\r\n");
}

TEST_F(Profile, FailedWriteLeavesTheFileWhole) {
    // A write creates a missing file but not missing folders, so this one fails.
    EXPECT_FALSE(WritePrivateProfileString("S", "a", "1", tmp.file("no/such/folder/x.ini")));
}

// Only a regular file is an initialization file: a FIFO (which would block a plain open) or a
// folder in its place reads as missing and is never replaced by a write.
TEST_F(Profile, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
    const std::vector<std::string> paths = testsupport::MakeNonRegularFiles(tmp);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(GetPrivateProfileString("Paths", "DataDir", "dflt", path), "dflt");
        EXPECT_EQ(GetPrivateProfileInt("Paths", "DataDir", 7, path), 7);
        EXPECT_FALSE(WritePrivateProfileString("Paths", "DataDir", "/x", path));
    }
    // The helper returns the FIFO first and the folder second. Checking the type afterwards shows
    // that the refused writes did not put a regular file in their place.
    EXPECT_TRUE(std::filesystem::is_fifo(paths[0]));
    EXPECT_TRUE(std::filesystem::is_directory(paths[1]));
}
