#include "clients/dispatch.h"

#include "clients/catalogue.h"

namespace corvane::clients {
namespace {

// The dispatcher has no fallback from a variant to its family: a variant without an
// adapter for the direction does nothing.
bool Dispatch(ClientContext& context, archive::BackupSelection& selection,
              ArchiveAdapter ClientVariant::*direction) {
  const ClientVariant* variant = FindVariant(selection.ClientCode);
  if (variant == nullptr || variant->*direction == nullptr) return false;
  return (variant->*direction)(context, selection);
}

} // namespace

bool BackupClient(ClientContext& context, archive::BackupSelection selection) {
  return Dispatch(context, selection, &ClientVariant::backup);
}

bool RestoreClient(ClientContext& context, archive::BackupSelection selection) {
  return Dispatch(context, selection, &ClientVariant::restore);
}

bool RestoreClientToFolder(ClientContext& context, archive::BackupSelection selection) {
  return Dispatch(context, selection, &ClientVariant::restoreToFolder);
}

} // namespace corvane::clients
