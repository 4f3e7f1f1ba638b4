#include "archive/library_lists.h"

namespace corvane::archive {

LibraryFileList::LibraryFileList(const ArchiverCalls& calls) : calls_(calls) {
  calls_.InitFileList(&list_);
}

LibraryFileList::~LibraryFileList() {
  calls_.DoneFileList(&list_);
}

void LibraryFileList::Add(const std::string& name) {
  // The library's answer is not looked at: a name it could not take shows up later as a
  // file that was not stored or extracted, which the result of that call reports.
  calls_.AddFileList(name.c_str(), &list_);
}

LibraryArchiveList::LibraryArchiveList(const ArchiverCalls& calls) : calls_(calls) {
  calls_.InitArcFileList(&list_);
}

LibraryArchiveList::~LibraryArchiveList() {
  calls_.DoneArcFileList(&list_);
}

std::vector<std::string> LibraryArchiveList::Names() const {
  std::vector<std::string> names;
  for (const SqxListEntry* entry = list_.first; entry != nullptr; entry = entry->next)
    names.emplace_back(entry->name);
  return names;
}

} // namespace corvane::archive
