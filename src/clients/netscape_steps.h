#pragma once

// The steps both Netscape variants take: the identity names that become folders of the
// work folder and archive prefixes, and the work files each identity keeps in a folder
// of its own there.

#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::netscape {

// The user's application data, from "Shell Folders".
std::string AppDataFolder(const ClientContext& context);

// Whether an identity name may name a folder of the work folder and an archive prefix:
// one folder name that climbs nowhere. An archive's identities are outside input.
bool IsSafeIdentityName(std::string_view name);

// Records a name from an archive that a restore does not follow: the session's flag and
// a note for the job.
void RefuseName(ClientContext& context, std::string_view name);

// Runs step(identity, position) for each ticked identity of the selection, in order, with
// its position in the listing (from 1); a name that is not safe is refused and skipped.
template <class Step>
void ForEachTickedIdentity(ClientContext& context, const archive::BackupSelection& selection,
                           Step step) {
  for (std::size_t position = 1; position <= selection.Identities.size(); ++position) {
    if (!selection.IdentityTicked(position)) continue;
    const std::string& identity = selection.Identities[position - 1].Caption;
    if (!IsSafeIdentityName(identity)) {
      RefuseName(context, identity);
      continue;
    }
    step(identity, position);
  }
}

// The folder with one final backslash.
std::string WithBackslash(std::string_view folder);

// The work folder's folder of an identity, made when missing, with a final backslash.
std::string IdentityWorkFolder(ClientContext& context, std::string_view identity);

// Extracts identity\name for each name into the identity's work folder, after deleting
// files of those names left there; answers the full paths of those that arrived, in order,
// an empty string for each one that did not.
std::vector<std::string> ExtractIdentityWorkFiles(ClientContext& context,
                                                  std::string_view archivePath,
                                                  std::string_view identity,
                                                  const std::vector<std::string>& names);

// Reads the values "Dir1", "Dir2", ... of section "Directory" of an extracted work file;
// none when it did not arrive.
std::vector<std::string> ReadFolderList(const ClientContext& context, const std::string& path);

// The caption of an item, for its progress group; empty when the list is shorter.
std::string ItemCaption(const archive::BackupSelection& selection, std::size_t position);

} // namespace corvane::clients::netscape
