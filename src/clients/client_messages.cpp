#include "clients/client_messages.h"

#include <array>

namespace corvane::clients {

std::span<const archive::MessageText> ClientMessageTexts() {
  static constexpr std::array<archive::MessageText, 4> kTexts{{
      {kMessageRegistryKeySkipped,
       "A registry key in the backup does not belong to this e-mail client and was not restored:"},
      {kMessageDestinationReplaced,
       "A folder named in the backup lies outside this Windows environment; the e-mail "
       "client's own folder was used instead of:"},
      {kMessageRegistryImportFailed, "The registry settings of the backup could not be restored:"},
      {kMessageOtherUsersFolder,
       "A folder named in the backup belongs to another user; the e-mail client's own folder "
       "was used instead of:"},
  }};
  return kTexts;
}

} // namespace corvane::clients
