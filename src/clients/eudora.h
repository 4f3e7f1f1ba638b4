#pragma once

// Eudora keeps everything in one data folder, named by the command line it registers:
// mailboxes (".mbx" with their ".toc" tables and ".pce" descriptions) at the top and in
// folders whose names end in ".fol", and the settings, spool, stationery, filters,
// signatures and address book at fixed places. Its registry settings below
// "Software\Qualcomm" of the current user travel with every backup as
// "EudorakSettings.reg".
//
// One identity, five items: accounts settings, mail folders, filters, signatures and
// the address book.

#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"
#include "platform/file_system.h"

namespace corvane::clients::eudora {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// The data folder a registered command line names: the program, the data folder and the
// settings file, in that order. A value with quoted parts is cut into arguments at
// the blanks outside quotes, the quotes dropped, and the data folder is the second
// argument (the only one when there is one). An unquoted value is cut at its blanks into words, but
// a program below "C:\Program Files (x86)" holds blanks of its own. There the data folder starts at
// a word after the first that begins a drive path ("C:\") and ends at the end of the
// value, before a word that begins a drive path, or before a last word that names the
// settings file alone (a bare name ending in ".ini"); of these readings the first that
// names an existing folder wins (starts in order, longer readings first), and without
// one the shortest reading from the first such word. A value without such a word is read
// as the text between its first and second blank (the whole value when it holds fewer
// than two). A trailing backslash is dropped.
std::string DataFolderFromCommandLine(const platform::FileSystem& files,
                                      std::string_view commandLine);

} // namespace corvane::clients::eudora
