#pragma once

// What every client unit is made of: up to five operations on one client variant, the
// context they reach the rest of the program through, and the wizard controls that a
// direct restore reads its folder choice from and shows its progress on.
//
// An adapter is a plain function over a context and a BackupSelection. Backups and
// restores answer whether the archive session recorded an error during the call, as the
// session's flag says; listings fill caption lists and never touch the archive engine.
// Adapters show no messages of their own: what a restore refused or replaced goes into
// the context's report for the job to show.

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_session.h"
#include "archive/backup_selection.h"
#include "archive/folder_search.h"
#include "archive/message_source.h"
#include "archive/registry_io.h"
#include "clients/archived_folders.h"
#include "clients/client_codes.h"
#include "clients/client_state.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"

namespace corvane::clients {

// The wizard's restore page as the adapters see it: the choice "Restore in other
// directory in order to import" (RadioButton20) with its folder (Edit11), the restore
// bar (ProgressBar3) and the group caption (Label46). The wizard implements it; every
// other caller passes DirectRestore, so a choice left over from an earlier wizard run
// never redirects a job started elsewhere.
class WizardControls {
public:
  virtual ~WizardControls() = default;

  virtual bool RestoreInOtherDirectory() const = 0;
  virtual std::string OtherDirectory() const = 0;
  virtual void SetRestoreBar(int percent) = 0;
  virtual void SetGroupCaption(const std::string& caption) = 0;
  virtual void ProcessPendingMessages() {}
};

// Restores straight into the client and shows progress nowhere.
class DirectRestore final : public WizardControls {
public:
  bool RestoreInOtherDirectory() const override { return false; }
  std::string OtherDirectory() const override { return {}; }
  void SetRestoreBar(int) override {}
  void SetGroupCaption(const std::string&) override {}
};

// Something a restore did not do as the archive asked: a registry key it would not
// import, a folder it replaced by the client's own, a stored folder name that climbs out.
struct RestoreNote {
  std::string messageKey;
  std::string detail; // the key, folder or name concerned
};

// Everything an adapter needs, made once per process (the session, the search and the
// exporter are the process's own) and passed explicitly. Every referenced object must
// outlive the context.
struct ClientContext {
  archive::ArchiveSession& session;
  platform::Registry& registry;
  const platform::FileSystem& files;
  const platform::ShellFolders& shellFolders;
  archive::FolderSearch& folderSearch;
  archive::TIORegistry& registryExporter;
  const archive::MessageSource& messages;
  WizardControls& wizard;
  // WindowsVersionName of the environment, found once when the context is made.
  std::string windowsVersion = {};
  // Filled by restores; the job shows it and empties it.
  std::vector<RestoreNote> notes = {};
  // The user's folders of the environment the archive being restored was made in, read
  // with its manifest (FetchManifestAndList); none for archives that do not record them.
  ArchivedFolders archivedFolders = {};
  // What clients remember between operations of this run (a listing for the backup).
  ClientState clientState = {};
};

// Appends the captions of the live client's identities and items.
using ListingAdapter = void (*)(ClientContext& context, std::vector<std::string>& identities,
                                std::vector<std::string>& items);
// Backs up, restores into the client, or restores into selection.TargetFolder; true when
// the archive session recorded an error.
using ArchiveAdapter = bool (*)(ClientContext& context, archive::BackupSelection& selection);

// One row of the catalogue: what exists for a client variant. A missing operation is
// null and its dispatcher does nothing.
struct ClientVariant {
  ClientCode code = 0;
  ListingAdapter listLive = nullptr;
  // Whether the live listing's items may be chosen one by one.
  bool itemsSelectable = false;
  ArchiveAdapter backup = nullptr;
  ArchiveAdapter restore = nullptr;
  ArchiveAdapter restoreToFolder = nullptr;
  // Whether the identities may be chosen one by one; a client that backs up all of its
  // data whichever are ticked lists them for information only.
  bool identitiesSelectable = true;
};

} // namespace corvane::clients
