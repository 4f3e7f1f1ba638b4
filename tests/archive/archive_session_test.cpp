// The session against a scripted stand-in for the archiver library: what it hands to the
// library, and how it answers each callback, exactly.

#include "archive/archive_session.h"

#include <gtest/gtest.h>

#include "archive/archive_messages.h"
#include "session_fixture.h"

namespace corvane::archive {
namespace {

// An entry name is the prefix, a backslash if there is a prefix, and what remains of the source
// once as many characters as the base has are cut off. "C:\store\" has 9, so
// "C:\store\Inbox\sub\a.mbx" leaves "Inbox\sub\a.mbx", which goes under "Mail".
TEST_F(ArchiveSessionTest, EntryNamesAreRelativeToTheBaseFolderUnderThePrefix) {
  struct Case {
    const char* source;
    const char* prefix;
    const char* base;
    const char* entry;
  };
  const Case cases[] = {
      {"C:\\profile\\prefs.js", "Dir3", "C:\\profile\\", "Dir3\\prefs.js"},
      {"C:\\work\\infobak.ini", "", "C:\\work\\", "infobak.ini"},
      {"C:\\store\\Inbox\\sub\\a.mbx", "Mail", "C:\\store\\", "Mail\\Inbox\\sub\\a.mbx"},
      {"C:\\Ärger\\Brief ü.eml", "Stationery\\Letter", "C:\\Ärger\\",
       "Stationery\\Letter\\Brief ü.eml"},
      // The base is dropped by its length alone, whatever its letter case.
      {"C:\\DATA\\x.dbx", "", "c:\\data\\", "x.dbx"},
      // A base longer than the path leaves the prefix alone.
      {"C:\\a.txt", "P", "C:\\a.txt\\deeper\\", "P\\"},
  };
  session_->BeginAdd();
  for (const Case& c : cases)
    session_->AddFile(c.source, c.prefix, c.base);
  // The archive path expected below is the one CommitWithProgress uses, as this test names none.
  // The empty list means no progress is scripted, so the answers match the added files one to one.
  CommitWithProgress({});

  ASSERT_EQ(fake_.calls.size(), 1u);
  const FakeCall& call = fake_.calls[0];
  EXPECT_EQ(call.function, "AddFiles");
  EXPECT_EQ(call.archivePath, "C:\\backup\\Mail.cvb");
  // The loop indexes answers by case number, so a wrong count has to end the test here, which
  // EXPECT_EQ would not do.
  ASSERT_EQ(call.answers.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].source);
    EXPECT_EQ(call.names[i], cases[i].source);
    EXPECT_EQ(call.answers[i].answer, SQX_ANSWER_CONTINUE);
    EXPECT_EQ(call.answers[i].fileName, cases[i].entry);
  }
  EXPECT_FALSE(session_->ErrorOccurred());
  session_->EndAdd();
  EXPECT_EQ(fake_.openLists, 0);
}

// With the multiple flag off the size code still follows the volume number: 3 gives 12 either way.
// Numbers outside the known settings, such as 5 and -1, give 0 and leave the other options as they
// are.
TEST_F(ArchiveSessionTest, AddOptionsCarryPasswordWorkFolderAndVolumes) {
  struct Case {
    bool multiple;
    int32_t volumes;
    int32_t multipleField;
    int32_t sizeCode;
  };
  for (const Case& c :
       {Case{false, 4, 0, 13}, Case{true, 0, 1, 1357664}, Case{true, 1, 1, 9}, Case{true, 2, 1, 11},
        Case{true, 3, 1, 12}, Case{false, 3, 0, 12}, Case{true, 5, 1, 0}, Case{true, -1, 1, 0}}) {
    SCOPED_TRACE(c.volumes);
    // The settings must be in place before BeginAdd, because that is when the session takes them.
    // The opposite flag set after it would show up in multipleVolumes if they were read at the
    // commit.
    volumes_.Set({c.multiple, c.volumes});
    session_->SetBackupPassword("geheim");
    session_->BeginAdd();
    // Settings changed after the begin wait for the next archive.
    volumes_.Set({!c.multiple, 2});
    session_->CommitAdd("C:\\a.cvb");
    session_->EndAdd();
    // One archive is added per case, so the latest call on record belongs to the current case.
    const SqxAddOptions& options = *fake_.calls.back().addOptions;
    // The size is compared with a literal and not with sizeof, so the figure handed to the library
    // stays pinned even if the record's declaration changes.
    EXPECT_EQ(options.size, 3740);
    EXPECT_EQ(options.compression, 3);
    EXPECT_EQ(options.keepTimes, 1);
    EXPECT_EQ(options.encryption, 1);
    EXPECT_STREQ(options.password, "geheim");
    EXPECT_STREQ(options.workFolder, "C:\\work");
    EXPECT_EQ(options.multipleVolumes, c.multipleField);
    EXPECT_EQ(options.volumeNaming, 1);
    EXPECT_EQ(options.volumeSize, c.sizeCode);
  }
}

// The two ways to begin differ in one option, keepFolderNames. In both the library writes to the
// work folder, not to the row's destination, and the folder is handed over without the trailing
// backslash that destinations carry.
TEST_F(ArchiveSessionTest, ExtractOptionsDropOrKeepFolderNamesBelowTheWorkFolder) {
  fake_.listing = {"infobak.ini"};
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    keep ? session_->BeginExtractWithPaths() : session_->BeginExtract();
    session_->SelectFile("infobak.ini", "C:\\work\\");
    session_->ExtractSelected("C:\\a.cvb");
    // The listing goes with the options of the cycle it is called in.
    session_->ListArchive("C:\\a.cvb");
    session_->EndExtract();
    // A pass makes two calls, the extraction and then the listing, so the last two on record are
    // those of this pass. Both have to carry the same options.
    for (const FakeCall* call : {&fake_.calls[fake_.calls.size() - 2], &fake_.calls.back()}) {
      const SqxExtractOptions& options = *call->extractOptions;
      EXPECT_EQ(options.size, 828);
      EXPECT_EQ(options.overwrite, 1);
      EXPECT_EQ(options.keepFolderNames, keep ? 1 : 0);
      EXPECT_STREQ(options.outputFolder, "C:\\work");
    }
  }
  EXPECT_EQ(fake_.calls[0].function, "ExtractFiles");
  EXPECT_EQ(fake_.calls[0].names, std::vector<std::string>{"infobak.ini"});
  EXPECT_EQ(fake_.calls[1].function, "ListFiles");
  // A listing asks for "*.*" although one name is selected; the selection goes to the extraction
  // alone.
  EXPECT_EQ(fake_.calls[1].names, std::vector<std::string>{"*.*"});
  EXPECT_EQ(fake_.openLists, 0);
}

// Rows are numbered from 1 in the order they are added: the mail file, the two contact files in
// listing order, then the manifest. A group takes the rows added since the group before it was
// closed.
TEST_F(ArchiveSessionTest, ProgressFollowsBytesAndGroupsAndCountsTheManifestsAfterTheLastGroup) {
  WriteFile("C:\\src\\mail.mbx", std::string(100, 'm'));
  WriteFile("C:\\src\\contacts\\empty.wab", "");
  WriteFile("C:\\src\\contacts\\book.wab", std::string(300, 'c'));
  WriteFile("C:\\work\\infobak.ini", std::string(50, 'i'));
  BackupSelection selection;
  session_->BeginAdd();
  session_->AddFile("C:\\src\\mail.mbx", "Mail", "C:\\src\\");
  session_->CloseGroup(selection, "Mail");
  session_->AddFolderFiles("C:\\src\\contacts", "Contacts", "C:\\src\\contacts\\", "wab");
  session_->CloseGroup(selection, "Contacts");
  session_->AddFile("C:\\work\\infobak.ini", "", "C:\\work\\");
  // GroupStart ends as the last row of the last closed group. Groups 1 and 2 cover rows 1 to 3, so
  // it is 3, the same as lastRow of group 2, and the manifest in row 4 lies beyond it.
  EXPECT_EQ(selection.GroupCount, 2);
  EXPECT_EQ(selection.GroupStart, 3);
  ASSERT_EQ(session_->ProgressGroups().size(), 2u);
  EXPECT_EQ(session_->ProgressGroups()[1].bytes, 300u);
  EXPECT_EQ(session_->ProgressGroups()[1].lastRow, 3);
  // The listing's order: "book.wab" before "empty.wab".
  EXPECT_EQ(session_->FileList()[1].name, "C:\\src\\contacts\\book.wab");

  // Each inner list holds the percentages reported while that row is the current one. Half of row
  // 4 adds 25 bytes to the 400 before it: 425 of 450 is 94.4 %, shown as 94.
  CommitWithProgress({{50}, {50}, {100}, {50}});
  // 450 bytes in all. Row 1 (100 bytes, group 1) half done: 50 of 450 is 11 %.
  // Row 2 (300 bytes, group 2) half done: 250 of 450 is 55.6 %; half of its group.
  // Row 3 (0 bytes): 400 of 450. Row 4, the manifest (50 bytes), is in no closed
  // group: the group's factor is 100, and its bar shows full.
  EXPECT_EQ(progress_.Of("backup"), (std::vector<std::string>{"11", "56", "89", "94"}));
  EXPECT_EQ(progress_.Of("overall"), progress_.Of("backup"));
  EXPECT_EQ(progress_.Of("group"), (std::vector<std::string>{"50", "50", "100", "100"}));
  // The last caption has no name, because row 4 lies past the last closed group.
  EXPECT_EQ(progress_.Of("caption"), (std::vector<std::string>{"Working: Mail", "Working: Contacts",
                                                               "Working: Contacts", "Working: "}));
}

// A new file moves the group on by one step at most. A session that went straight to the group
// holding the row would show "three" for row 2 already, and the captions below would fail.
TEST_F(ArchiveSessionTest, GroupsAdvanceOneStepPerFileAndEmptyGroupsCountInFull) {
  // Group 1 holds row 1; group 2 is closed without rows; group 3 holds rows 2 and 3.
  WriteFile("C:\\src\\a", std::string(10, 'a'));
  WriteFile("C:\\src\\b", std::string(30, 'b'));
  WriteFile("C:\\src\\c", std::string(10, 'c'));
  BackupSelection selection;
  session_->BeginAdd();
  session_->AddFile("C:\\src\\a", "", "C:\\src\\");
  session_->CloseGroup(selection, "one");
  session_->CloseGroup(selection, "empty");
  session_->AddFile("C:\\src\\b", "", "C:\\src\\");
  session_->AddFile("C:\\src\\c", "", "C:\\src\\");
  session_->CloseGroup(selection, "three");
  // A group closed without rows is still recorded, with 0 bytes. Its share cannot come from a
  // division by its size, so it needs a fixed figure.
  EXPECT_EQ(session_->ProgressGroups()[1].bytes, 0u);
  CommitWithProgress({{100}, {40}, {40}});
  // Row 2 steps into the empty group 2 (factor 100) and row 3 into group 3: the caption
  // lags one file behind, and the empty group's bar shows full.
  EXPECT_EQ(progress_.Of("caption"),
            (std::vector<std::string>{"Working: one", "Working: empty", "Working: three"}));
  // Group 3 has 30 + 10 = 40 bytes. Row 2 ran while group 2 was current, so its 30 bytes do not
  // count for group 3, and row 3 at 40 % gives 4 of 40 bytes, which is 10 %.
  EXPECT_EQ(progress_.Of("group"), (std::vector<std::string>{"100", "100", "10"}));
}

// Neither file is written to the disk, so both count as 0 bytes and the total is 0. The
// percentages must then come out as 0 and not from a division by that total.
TEST_F(ArchiveSessionTest, BackupOfEmptyFilesKeepsTheOverallBarAtZero) {
  BackupSelection selection;
  session_->BeginAdd();
  session_->AddFile("C:\\src\\missing.dbx", "Mail", "C:\\src\\");
  session_->AddFile("C:\\src\\also missing.dbx", "Mail", "C:\\src\\");
  session_->CloseGroup(selection, "Mail");
  EXPECT_EQ(session_->SumFileSizes(1, 2), 0u);
  CommitWithProgress({{0, 50, 100}, {100}});
  // Row 1 reports three times and row 2 once, which makes four figures for each bar.
  EXPECT_EQ(progress_.Of("backup"), (std::vector<std::string>{"0", "0", "0", "0"}));
  // The group bar stays at 0 here, while the group without rows in the test above shows 100. A
  // change to how empty groups are handled has to keep both results.
  EXPECT_EQ(progress_.Of("group"), (std::vector<std::string>{"0", "0", "0", "0"}));
}

TEST_F(ArchiveSessionTest, FiguresRoundHalvesToEven) {
  struct Case {
    double value;
    long long rounded;
  };
  // A value halfway between two integers goes to the even one: 2.5 to 2, but 3.5 to 4 and -1.5 to
  // -2. Other values go to the nearest, so 2.4999 and 2.5001 part ways.
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0},
                        Case{-1.5, -2}, Case{2.4999, 2}, Case{2.5001, 3}, Case{7.0, 7}}) {
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
  }

  // The current file's bytes are rounded before they count: 1 byte at 50 % is 0 bytes,
  // 3 bytes at 50 % are 2.
  WriteFile("C:\\src\\one", "1");
  WriteFile("C:\\src\\three", "333");
  BackupSelection selection;
  session_->BeginAdd();
  session_->AddFile("C:\\src\\one", "", "C:\\src\\");
  session_->CloseGroup(selection, "one");
  session_->AddFile("C:\\src\\three", "", "C:\\src\\");
  session_->CloseGroup(selection, "three");
  CommitWithProgress({{50}, {50}});
  // Half of 1 byte is 0.5, rounded to 0, which gives 0 %. Half of 3 bytes is 1.5, rounded to 2,
  // and 2 of 3 is 67 %. Without the first rounding this would show 50.
  EXPECT_EQ(progress_.Of("group"), (std::vector<std::string>{"0", "67"}));
  // The second figure counts row 1 in full: 1 + 2 = 3 of 4 bytes, 75 %. Unrounded bytes would give
  // 2.5 of 4, shown as 62.
  EXPECT_EQ(progress_.Of("backup"), (std::vector<std::string>{"0", "75"}));

  // The restore bar: 8 entries make 12.5 % each; the file's share at 20 % is 2.5, taken
  // as 2 first; with one entry begun 12.5 + 2 = 14.5 shows as 14, with two 25 + 2 = 27.
  session_->SetRestoreFileCount(8);
  session_->BeginExtract();
  session_->SelectFile("a", "C:\\out\\");
  session_->SelectFile("b", "C:\\out\\");
  // An extract step begins an entry and the progress step after it reports on that entry, so the
  // order of the steps decides how many entries count as begun.
  fake_.steps = {ExtractStep("C:\\work\\a"), ProgressStep(20), ExtractStep("C:\\work\\b"),
                 ProgressStep(20)};
  session_->ExtractSelected("C:\\a.cvb");
  const std::vector<std::string> restore = progress_.Of("restore");
  // With fewer than two figures size() - 2 would wrap round, as the type is unsigned, and the next
  // line would read outside the vector.
  ASSERT_GE(restore.size(), 2u);
  EXPECT_EQ(restore[restore.size() - 2], "14");
  EXPECT_EQ(restore.back(), "27");
  EXPECT_EQ(session_->RestoreFilesDone(), 2);
}

// The library announces a path below the work folder, and the session swaps that folder for the
// destination of the current row. What follows the work folder stays as proposed: "C:\work\a.url"
// for the row "Dir2\a.url" becomes "C:\fav\Links\a.url", without "Dir2". Rows and announcements
// are paired by order.
TEST_F(ArchiveSessionTest, ExtractedEntriesGoBelowTheirRowsDestination) {
  struct Case {
    const char* name;
    std::vector<FileRow> rows;
    std::vector<std::string> proposed;
    std::vector<std::string> destinations;
    // Counts the entries that took a row, not the announcements: "no row" announces two entries
    // and counts 1.
    int64_t filesDone;
  };
  const Case cases[] = {
      {"plain name",
       {{"infobak.ini", "", "", "C:\\work\\", 0}},
       {"C:\\work\\infobak.ini"},
       {"C:\\work\\infobak.ini"},
       1},
      {"dropped folder names",
       {{"Dir2\\a.url", "", "", "C:\\fav\\Links\\", 0}, {"Dir2\\b.url", "", "", "C:\\fav\\x\\", 0}},
       {"C:\\work\\a.url", "C:\\work\\b.url"},
       {"C:\\fav\\Links\\a.url", "C:\\fav\\x\\b.url"},
       2},
      {"kept folder names",
       {{"Mail\\In\\a.mbx", "", "", "C:\\restore\\", 0}},
       {"C:\\work\\Mail\\In\\a.mbx"},
       {"C:\\restore\\Mail\\In\\a.mbx"},
       1},
      // An entry beyond the rows stays where the library proposes it.
      {"no row",
       {{"a", "", "", "C:\\out\\", 0}},
       {"C:\\work\\a", "C:\\work\\stray.txt"},
       {"C:\\out\\a", "C:\\work\\stray.txt"},
       1},
      // A row without a name (or destination) is not taken: it stays current, so the
      // entries after it stay in the work folder too.
      {"empty name",
       {{"a", "", "", "C:\\out\\", 0}, {"", "", "", "C:\\x\\", 0}, {"c", "", "", "C:\\y\\", 0}},
       {"C:\\work\\a", "C:\\work\\b", "C:\\work\\c"},
       {"C:\\out\\a", "C:\\work\\b", "C:\\work\\c"},
       1},
      {"empty destination",
       {{"a", "", "", "", 0}, {"b", "", "", "C:\\y\\", 0}},
       {"C:\\work\\a", "C:\\work\\b"},
       {"C:\\work\\a", "C:\\work\\b"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RestoreFilesDone is compared case by case, so the count has to start from zero again before
    // each extraction.
    session_->SetRestoreFileCount(10);
    session_->BeginExtract();
    for (const FileRow& row : c.rows)
      session_->SelectFile(row.name, row.destination);
    // The steps are appended, so a case relies on the call before it having left the script empty.
    for (const std::string& proposed : c.proposed)
      fake_.steps.push_back(ExtractStep(proposed));
    session_->ExtractSelected("C:\\a.cvb");
    session_->EndExtract();
    std::vector<std::string> destinations;
    for (const FakeAnswer& answer : fake_.Answers()) {
      EXPECT_EQ(answer.answer, SQX_ANSWER_CONTINUE);
      destinations.push_back(answer.outputPath);
    }
    EXPECT_EQ(destinations, c.destinations);
    EXPECT_EQ(session_->RestoreFilesDone(), c.filesDone);
  }
  // Destination folders are made, with their parents, before the library writes there.
  EXPECT_TRUE(std::filesystem::is_directory(Host("C:\\fav\\Links")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("C:\\restore")));
  // "C:\x\" belongs to the row without a name. That row is not taken, so its folder must not be
  // made.
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\x")));
}

// Below a prefix means that a backslash follows it, so neither "Dir10\c.url" nor the entry "Dir1"
// itself belongs to "Dir1". Letter case is ignored, for Greek letters as well as for plain ASCII.
TEST_F(ArchiveSessionTest, SelectTreeTakesTheListedEntriesBelowAPrefixInListingOrder) {
  fake_.listing = {"Dir1\\a.url", "infobak.ini", "dir1\\Sub\\b.url", "Dir10\\c.url",
                   "Dir1",        "DIR1\\d.url", "Ωmega\\e.txt",     "ωMEGA\\f.txt"};
  session_->BeginExtract();
  session_->SelectFile("infobak.ini", "C:\\work\\");
  session_->ListArchive("C:\\a.cvb");
  EXPECT_EQ(session_->ArchiveListing(), fake_.listing);
  // Listing leaves the selection as it was.
  ASSERT_EQ(session_->FileList().size(), 1u);
  // Each call appends its matches after the rows already there, so the file selected by hand stays
  // first. The rows keep the listing's spelling of the name, not that of the prefix.
  session_->SelectTree("Dir1", "C:\\fav\\");
  session_->SelectTree("ΩMEGA", "C:\\greek\\");
  std::vector<std::string> names;
  for (const FileRow& row : session_->FileList())
    names.push_back(row.name + " -> " + row.destination);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "infobak.ini -> C:\\work\\", "Dir1\\a.url -> C:\\fav\\",
                       "dir1\\Sub\\b.url -> C:\\fav\\", "DIR1\\d.url -> C:\\fav\\",
                       "Ωmega\\e.txt -> C:\\greek\\", "ωMEGA\\f.txt -> C:\\greek\\"}));
  session_->EndExtract();
  EXPECT_EQ(fake_.openLists, 0);
}

// The rows follow one pass over the listing, not the order of the trees: "Dir2\x" comes first
// although "Dir1" is named first. SelectTree called once per tree would group the rows by tree
// instead.
TEST_F(ArchiveSessionTest, SelectTreesTakesEachListedEntryOnceInListingOrder) {
  fake_.listing = {"Dir2\\x", "Dir1\\a.url", "infobak.ini",     "dir1\\Sub\\b.url", "Dir10\\c.url",
                   "Dir1",    "Mail\\in",    "Mail\\Sub\\deep", "DIR2\\y",          "Dir3\\z"};
  session_->BeginExtract();
  session_->ListArchive("C:\\a.cvb");
  // "Mail\Sub" lies within "Mail": its entries go with the tree named first.
  session_->SelectTrees({{"Dir1", "C:\\one\\"},
                         {"dir2", "C:\\two\\"},
                         {"Mail\\Sub", "C:\\sub\\"},
                         {"Mail", "C:\\mail\\"},
                         {"Dir1", "C:\\again\\"}});
  std::vector<std::string> names;
  for (const FileRow& row : session_->FileList())
    names.push_back(row.name + " -> " + row.destination);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Dir2\\x -> C:\\two\\", "Dir1\\a.url -> C:\\one\\",
                                      "dir1\\Sub\\b.url -> C:\\one\\", "Mail\\in -> C:\\mail\\",
                                      "Mail\\Sub\\deep -> C:\\sub\\", "DIR2\\y -> C:\\two\\"}));
  session_->EndExtract();
}

// The same result code must have the same effect whether it comes from adding, extracting or
// listing, so the whole table runs through all three. The unknown code 77 gets the general text,
// as SQX_ERROR_INTERNAL does.
TEST_F(ArchiveSessionTest, ResultsBecomeTheErrorStateAndAnAbortLeavesTheErrorFlagAlone) {
  struct Case {
    int code;
    bool error;
    const char* text;
    bool aborted;
  };
  const Case cases[] = {
      {SQX_ERROR_ACCESS_DENIED, true, "Access denied!", false},
      {SQX_ERROR_DISK_FULL, true, "Disk is full. Replace or select other!", false},
      {SQX_ERROR_WRITE_PROTECTED, true, "Drive is write protected!", false},
      {SQX_ERROR_WRONG_PASSWORD, true, "Wrong password for this backup file!", false},
      {SQX_ERROR_PASSWORD_MISSING, true,
       "This backup file is protected by a password, and none was given!", false},
      {SQX_ERROR_ARCHIVE_DAMAGED, true, "The backup file is damaged or incomplete!", false},
      {SQX_ERROR_ARCHIVE_NOT_FOUND, true, "The backup file does not exist!", false},
      {SQX_ERROR_VOLUME_MISSING, true, "A volume of the backup is missing!", false},
      {SQX_ERROR_SOURCE_UNREADABLE, true, "A file to back up could not be read!", false},
      {SQX_ERROR_CRC_MISMATCH, true, "The backup file is damaged: a file in it fails its check!",
       false},
      {SQX_ERROR_UNSAFE_ENTRY_NAME, true,
       "The backup file holds names that lead outside the restore folder; they were skipped!",
       false},
      {SQX_ERROR_INTERNAL, true, "The archiver failed!", false},
      {77, true, "The archiver failed!", false},
      {SQX_ERROR_ABORTED, false, "", true},
  };
  for (const Case& c : cases) {
    for (const char* call : {"add", "extract", "list"}) {
      SCOPED_TRACE(std::to_string(c.code) + " " + call);
      // The session keeps both flags from one call to the next, so they are cleared by hand to let
      // each call show its own effect.
      session_->SetErrorOccurred(false);
      session_->SetAbortedByUser(false);
      fake_.result = c.code;
      if (std::string(call) == "add") {
        session_->BeginAdd();
        session_->CommitAdd("C:\\a.cvb");
        session_->EndAdd();
      } else if (std::string(call) == "extract") {
        session_->BeginExtract();
        session_->ExtractSelected("C:\\a.cvb");
        session_->EndExtract();
      } else {
        // A listing needs no begin or end around it, unlike the other two calls.
        session_->ListArchive("C:\\a.cvb");
      }
      EXPECT_EQ(session_->ErrorOccurred(), c.error);
      EXPECT_EQ(session_->LastErrorText(), c.text);
      EXPECT_EQ(session_->AbortedByUser(), c.aborted);
    }
  }

  // An abort after an error keeps the error flag but not its text; a success changes
  // nothing, and the next begin does not clear the abort either.
  session_->SetErrorOccurred(true);
  fake_.result = SQX_ERROR_ABORTED;
  session_->BeginAdd();
  session_->CommitAdd("C:\\a.cvb");
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_TRUE(session_->AbortedByUser());
  EXPECT_EQ(session_->LastErrorText(), "");
  // Nothing in this test resets the abort flag from here on, so the false expected at the end has
  // to come from the session itself.
  fake_.result = SQX_ERROR_DISK_FULL;
  session_->BeginExtract();
  session_->ExtractSelected("C:\\a.cvb");
  session_->BeginAdd();
  session_->CommitAdd("C:\\a.cvb");
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_FALSE(session_->AbortedByUser());
  EXPECT_EQ(session_->LastErrorText(), "Disk is full. Replace or select other!");
}

// There is one row, so the first announcement gets its entry name and the later ones keep the full
// source path they came with. The fourth answer is for the progress step, which has no name.
TEST_F(ArchiveSessionTest, AnnouncementsBeyondTheRowsLeaveTheirNamesAlone) {
  session_->BeginAdd();
  session_->AddFile("C:\\src\\a", "P", "C:\\src\\");
  fake_.steps = {AddStep("C:\\src\\a"), AddStep("C:\\src\\b"), AddStep("C:\\src\\c"),
                 ProgressStep(50)};
  session_->CommitAdd("C:\\a.cvb");
  std::vector<std::string> names;
  for (const FakeAnswer& answer : fake_.Answers()) {
    EXPECT_NE(answer.answer, SQX_ANSWER_ABORT);
    names.push_back(answer.fileName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"P\\a", "C:\\src\\b", "C:\\src\\c", ""}));
}

TEST_F(ArchiveSessionTest, TextsTooLongForTheRecordsFailWithoutBeingCutShort) {
  const std::string longName(250, 'n');
  // An entry name that does not fit the callback's field stops the backup as an error.
  session_->BeginAdd();
  session_->AddFile("C:\\src\\" + longName, std::string(30, 'p'), "C:\\src\\");
  CommitWithProgress({});
  EXPECT_EQ(fake_.Answers()[0].answer, SQX_ANSWER_ABORT);
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_FALSE(session_->AbortedByUser());
  EXPECT_EQ(session_->LastErrorText(), "A path or name is too long!");

  // A destination too long for its field fails that entry alone: the field goes back
  // filled to its end, without a terminator, which the library refuses as too long for
  // the entry it names, and the other entries go on.
  session_->SetErrorOccurred(false);
  session_->BeginExtract();
  const std::string longFolder = "C:\\" + std::string(300, 'f');
  session_->SelectFile("a", longFolder + "\\");
  session_->SelectFile("b", "C:\\out\\");
  FakeStep refused;
  refused.notification = SQX_NOTIFY_ENTRY_FAILED;
  refused.fileName = "a";
  refused.value = SQX_ERROR_NAME_TOO_LONG;
  fake_.steps = {ExtractStep("C:\\work\\a"), refused, ExtractStep("C:\\work\\b")};
  fake_.result = SQX_ERROR_NAME_TOO_LONG;
  session_->ExtractSelected("C:\\a.cvb");
  fake_.result = SQX_OK;
  EXPECT_EQ(fake_.Answers()[0].answer, SQX_ANSWER_CONTINUE);
  EXPECT_EQ(fake_.Answers()[0].outputPath, (longFolder + "\\a").substr(0, 272));
  EXPECT_EQ(fake_.Answers()[2].outputPath, "C:\\out\\b");
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->LastErrorText(),
            "A path or name is too long! These files were not restored: a");

  // A password that could not be given back when reading is refused before writing.
  const std::size_t callsBefore = fake_.calls.size();
  session_->SetErrorOccurred(false);
  session_->SetBackupPassword(std::string(272, 'p'));
  session_->BeginAdd();
  session_->CommitAdd("C:\\a.cvb");
  EXPECT_EQ(fake_.calls.size(), callsBefore);
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->LastErrorText(), "The password is too long!");

  // And a work folder too long for the extraction options.
  session_->SetErrorOccurred(false);
  session_->SetWorkFolder(longFolder);
  session_->BeginExtract();
  session_->ExtractSelected("C:\\a.cvb");
  session_->ListArchive("C:\\a.cvb");
  EXPECT_EQ(fake_.calls.size(), callsBefore);
  EXPECT_EQ(session_->LastErrorText(), "A path or name is too long!");
}

// The files are not written to the disk, so they count as 0 bytes; the test is about the number of
// rows and groups.
TEST_F(ArchiveSessionTest, TablesGrowPastTheirOldLimits) {
  // 6000 rows in 150 groups of 40: more than a fixed table of 5000 rows and 100 groups.
  BackupSelection selection;
  session_->BeginAdd();
  for (int row = 1; row <= 6000; ++row) {
    session_->AddFile("C:\\store\\m" + std::to_string(row) + ".eml", "Mail", "C:\\store\\");
    // Groups close after rows 40, 80 and so on up to 6000, which makes G1 to G150.
    if (row % 40 == 0) session_->CloseGroup(selection, "G" + std::to_string(row / 40));
  }
  EXPECT_EQ(selection.GroupCount, 150);
  EXPECT_EQ(session_->ProgressGroups().back().lastRow, 6000);
  std::vector<std::vector<int>> progress(6000);
  // The last row alone reports progress, which gives 6000 announcements and one progress notice,
  // 6001 answers in all.
  progress.back() = {100};
  CommitWithProgress(progress);
  ASSERT_EQ(fake_.Answers().size(), 6001u);
  EXPECT_EQ(fake_.Answers()[5999].fileName, "Mail\\m6000.eml");
  // A single caption appears, and it names the last group. The groups therefore move on with the
  // files even when no progress is reported in between.
  EXPECT_EQ(progress_.Of("caption"), std::vector<std::string>{"Working: G150"});

  fake_.listing.clear();
  for (int entry = 1; entry <= 7000; ++entry)
    fake_.listing.push_back("Dir1\\f" + std::to_string(entry));
  session_->BeginExtract();
  session_->ListArchive("C:\\a.cvb");
  session_->SelectTree("Dir1", "C:\\out\\");
  EXPECT_EQ(session_->ArchiveListing().size(), 7000u);
  EXPECT_EQ(session_->FileList().size(), 7000u);
  session_->EndExtract();
}

// Both ends of the range are included, and a missing file adds 0: rows 2 to 3 give 0 + 7 = 7.
TEST_F(ArchiveSessionTest, SumFileSizesCountsRowsFromOne) {
  WriteFile("C:\\src\\a", std::string(5, 'a'));
  WriteFile("C:\\src\\b", std::string(7, 'b'));
  session_->BeginAdd();
  session_->AddFile("C:\\src\\a", "", "C:\\src\\");
  session_->AddFile("C:\\src\\missing", "", "C:\\src\\");
  session_->AddFile("C:\\src\\b", "", "C:\\src\\");
  struct Case {
    int64_t first;
    int64_t last;
    uint64_t sum;
  };
  // A range that reaches past the rows is cut to them, so 0..99 gives the full 12. A reversed
  // range, or one wholly past the last row, gives 0.
  for (const Case& c : {Case{1, 3, 12}, Case{1, 1, 5}, Case{2, 3, 7}, Case{3, 2, 0},
                        Case{0, 99, 12}, Case{4, 9, 0}}) {
    EXPECT_EQ(session_->SumFileSizes(c.first, c.last), c.sum) << c.first << ".." << c.last;
  }
  // A new archive starts with no rows and no groups.
  BackupSelection selection;
  // Closing a group first makes sure there is a group for BeginAdd to clear.
  session_->CloseGroup(selection, "x");
  session_->BeginAdd();
  EXPECT_TRUE(session_->FileList().empty());
  EXPECT_TRUE(session_->ProgressGroups().empty());
  session_->EndAdd();
  // BeginAdd ran twice and EndAdd once, and still no list may be left open.
  EXPECT_EQ(fake_.openLists, 0);
}

} // namespace
} // namespace corvane::archive

namespace corvane::archive {
namespace {

// Scripts the library's notice that an entry failed: the name travels in fileName and the error
// code in value.
FakeStep FailedStep(std::string entryName, int code) {
  FakeStep step;
  step.notification = SQX_NOTIFY_ENTRY_FAILED;
  step.fileName = std::move(entryName);
  step.value = code;
  return step;
}

// Adds the entry's name in the archive to the proposed path, since a restore is checked by entry
// names and the path may lack the folders.
FakeStep NamedExtractStep(std::string entryName, std::string proposedPath) {
  FakeStep step = ExtractStep(std::move(proposedPath));
  step.fileName = std::move(entryName);
  return step;
}

// A restore counts what it was to write against what it wrote: an entry of the listing
// that the library never came to, or named as failed, is an error that names it, whatever
// the library's result. Names selected by hand may be optional and are not counted.
TEST_F(ArchiveSessionTest, ARestoreNamesEveryListedEntryItDidNotWrite) {
  struct Case {
    const char* label;
    std::vector<FakeStep> steps;
    int result;
    std::string text;                     // empty: no error
    std::vector<std::string> longer = {}; // further names of the listing
  };
  const std::string damaged = messages_.Text(kMessageArchiveDamaged);
  const std::string notRestored = messages_.Text(kMessageFilesNotRestored);
  const std::string longName = "T\\" + std::string(280, 'n');
  const Case cases[] = {
      {"all written",
       {NamedExtractStep("T\\a", "C:\\work\\a"), NamedExtractStep("T\\B", "C:\\work\\B")},
       SQX_OK,
       ""},
      {"one never announced",
       {NamedExtractStep("T\\a", "C:\\work\\a")},
       SQX_OK,
       notRestored + " T\\B"},
      // Each name stands under the reason it failed for; an entry never come to, under
      // the call's.
      {"one failed, in the library's order",
       {NamedExtractStep("T\\a", "C:\\work\\a"), FailedStep("T\\a", SQX_ERROR_ARCHIVE_DAMAGED),
        FailedStep("T\\zz", SQX_ERROR_UNSAFE_ENTRY_NAME)},
       SQX_ERROR_ARCHIVE_DAMAGED,
       damaged + " " + notRestored + " T\\a, T\\B\n" + messages_.Text(kMessageUnsafeEntryName) +
           " " + notRestored + " T\\zz"},
      {"aborted", {NamedExtractStep("T\\a", "C:\\work\\a")}, SQX_ERROR_ABORTED, ""},
      // A name too long for the callback's record can never be announced: that is why.
      {"one too long for the record",
       {NamedExtractStep("T\\a", "C:\\work\\a"), NamedExtractStep("T\\B", "C:\\work\\B")},
       SQX_OK,
       messages_.Text(kMessageNameTooLong) + " " + notRestored + " " + longName,
       {longName}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake_.listing = {"T\\a", "T\\B", "U\\c"};
    fake_.listing.insert(fake_.listing.end(), c.longer.begin(), c.longer.end());
    session_->ListArchive("C:\\a.cvb");
    session_->SetErrorOccurred(false);
    session_->SetLastErrorText("");
    session_->BeginExtract();
    session_->SelectTree("t", "C:\\out\\");
    session_->SelectFile("optional.ini", "C:\\out\\");
    fake_.steps = c.steps;
    fake_.result = c.result;
    session_->ExtractSelected("C:\\a.cvb");
    EXPECT_EQ(session_->ErrorOccurred(), !c.text.empty());
    EXPECT_EQ(session_->LastErrorText(), c.text);
    // The library's notice of a failure is answered "continue".
    for (const FakeAnswer& answer : fake_.Answers())
      EXPECT_EQ(answer.answer, SQX_ANSWER_CONTINUE);
    session_->EndExtract();
  }
}

} // namespace
} // namespace corvane::archive
