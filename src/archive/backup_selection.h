#pragma once

// What a dispatcher hands to a client adapter: which archive, which client variant, the
// identities and items as the user saw and ticked them, and the adapter's working fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::archive {

// The client variant an adapter is chosen by (1 Outlook Express / Windows Mail, 72 to
// 74 and 720 the PocoMail versions, ...); 0 means no client of this program.
using ClientCode = std::int32_t;

// One entry of an identity or item list.
struct selected {
  bool Ticked = false;
  std::string Caption;

  friend bool operator==(const selected&, const selected&) = default;
};

struct BackupSelection {
  std::string ArchivePath;
  archive::ClientCode ClientCode = 0;
  // The lists in the order they were shown. Adapters address entries by position, counted
  // from 1, and each position has a fixed meaning for its client. A Windows Mail store or
  // a mail client with many accounts can list more entries than ever fitted a fixed table,
  // so the lists grow as needed.
  std::vector<selected> Identities;
  std::vector<selected> Items;
  // Restore into a folder: the folder the user chose, ending with a backslash.
  std::string TargetFolder;
  // Backup and direct restore: the client folder the adapter resolved; empty at the start.
  std::string ClientFolder;
  // Backup: progress groups closed so far, and the FileList row the last one ended at.
  int32_t GroupCount = 0;
  int32_t GroupStart = 0;

  // Whether the entry at a position (from 1) is there and ticked.
  bool IdentityTicked(std::size_t position) const { return Ticked(Identities, position); }
  bool ItemTicked(std::size_t position) const { return Ticked(Items, position); }

private:
  static bool Ticked(const std::vector<selected>& list, std::size_t position) {
    return position >= 1 && position <= list.size() && list[position - 1].Ticked;
  }
};

} // namespace corvane::archive
