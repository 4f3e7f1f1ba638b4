#include "clients/client_messages.h"

namespace corvane::clients {

std::span<const std::string_view> ClientMessageKeys() {
  static constexpr std::string_view kKeys[] = {
      kMessageRegistryKeySkipped,     kMessageDestinationReplaced, kMessageRegistryImportFailed,
      kMessageRegistryFileUnreadable, kMessageClientFolderMissing, kMessageRegistryWriteFailed,
      kMessageClientFolderNotFound,   kMessageOtherUsersFolder,    kMessageFolderMoved,
  };
  return kKeys;
}

} // namespace corvane::clients
