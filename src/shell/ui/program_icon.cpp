/*
 * Builds the program's icon from whichever picture sizes exist in a data folder; the overload
 * without a parameter looks that folder up and hands it on.
 */
#include "shell/ui/program_icon.h"

#include <array>
#include <string>
#include <system_error>

#include "platform/program_files.h"
#include "shell/ui/pictures.h"

namespace corvane::shell::ui {

QIcon ProgramIcon(const std::filesystem::path& dataFolder) {
  constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256};
  QIcon icon;
  for (int size : kSizes) {
    const std::filesystem::path file =
        dataFolder / "pictures" / ("corvane-" + std::to_string(size) + ".png");
    // With an error code passed, a path that cannot be examined counts as absent instead of
    // throwing, and that size is left out.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error))
      icon.addFile(QString::fromStdString(file.string()), QSize(size, size));
  }
  return icon.isNull() ? ClientPicture(0) : icon;
}

QIcon ProgramIcon() {
  const platform::Result<platform::ProgramFiles> running =
      platform::ProgramFiles::OfRunningProgram();
  return running ? ProgramIcon(running->DataFolder()) : ClientPicture(0);
}

} // namespace corvane::shell::ui
