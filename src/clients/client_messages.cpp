#include "clients/client_messages.h"

namespace corvane::clients {

std::span<const archive::MessageText> ClientMessageTexts() {
  static constexpr archive::MessageText kTexts[] = {
      {kMessageRegistryKeySkipped,
       "A registry key in the backup does not belong to this e-mail client and was not restored:"},
      {kMessageDestinationReplaced,
       "A folder named in the backup is no safe place to restore into (it lies outside this "
       "Windows environment, or it is a system folder, a Start Menu or Startup folder or a "
       "drive's root); the e-mail client's own folder was used instead of:"},
      {kMessageRegistryImportFailed, "The registry settings of the backup could not be restored:"},
      {kMessageRegistryFileUnreadable,
       "A registry file of the backup cannot be read; none of its settings were restored:"},
      {kMessageClientFolderMissing,
       "The e-mail client's data folder is not known in this Windows environment; these files "
       "of the backup were not restored:"},
      {kMessageRegistryWriteFailed, "Eroare la scriere in registry"},
      {kMessageClientFolderNotFound,
       "The e-mail client's folder was not found; the backup was restored into this folder:"},
      {kMessageOtherUsersFolder,
       "A folder named in the backup belongs to another user; the e-mail client's own folder "
       "was used instead of:"},
      {kMessageFolderMoved,
       "A folder named in the backup lies among the folders of another user or another Windows environment; it was restored to the same place among this user's folders:"},
  };
  return kTexts;
}

} // namespace corvane::clients
