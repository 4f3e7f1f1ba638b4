#pragma once

// Whether a new archive is split into volumes, and of what size. The user changes these in
// the options for the running session, so the engine asks for them each time an archive
// is begun instead of keeping a copy.

#include <cstdint>

namespace corvane::archive {

struct VolumeSettings {
  bool MultipleVolumes = false;
  // The medium: 0 floppy disk, 1 ZIP 100 MB, 2 ZIP 250 MB, 3 CD 650 MB, 4 CD 700 MB.
  int32_t Volumes = 4;
};

class VolumeSettingsSource {
public:
  virtual ~VolumeSettingsSource() = default;
  virtual VolumeSettings CurrentVolumeSettings() const = 0;
};

// Settings that stay as they were given: for tests and for runs without a settings store.
class FixedVolumeSettings final : public VolumeSettingsSource {
public:
  FixedVolumeSettings() = default;
  explicit FixedVolumeSettings(VolumeSettings settings) : settings_(settings) {}

  VolumeSettings CurrentVolumeSettings() const override { return settings_; }
  void Set(VolumeSettings settings) { settings_ = settings; }

private:
  VolumeSettings settings_;
};

} // namespace corvane::archive
