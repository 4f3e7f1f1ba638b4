#include "archive/archiver_binding.h"

#include <string>

namespace corvane::archive {
namespace {

// Resolves one call into its slot; the types come from the library's own header, so the
// cast is the one place where a name is trusted to have its declared signature.
template <class Call>
platform::Status Resolve(const platform::DynamicLibrary& library, const char* name, Call& slot) {
  auto address = library.Symbol(name);
  if (!address) return address.error();
  slot = reinterpret_cast<Call>(*address);
  return {};
}

} // namespace

platform::Result<Archiver> BindArchiver(const std::filesystem::path& programFolder) {
  auto library = platform::DynamicLibrary::Load(programFolder / kArchiverLibraryName);
  if (!library) return library.error();
  ArchiverCalls calls;
  // Each failure returns before the library is moved, so it is unloaded on the way out.
  for (platform::Status status : {
           Resolve(*library, "SqxInitFileList", calls.InitFileList),
           Resolve(*library, "SqxDoneFileList", calls.DoneFileList),
           Resolve(*library, "SqxAddFileList", calls.AddFileList),
           Resolve(*library, "SqxInitArcFileList", calls.InitArcFileList),
           Resolve(*library, "SqxDoneArcFileList", calls.DoneArcFileList),
           Resolve(*library, "SqxAddArchiveComment", calls.AddArchiveComment),
           Resolve(*library, "SqxAddFileComments", calls.AddFileComments),
           Resolve(*library, "SqxAddFiles", calls.AddFiles),
           Resolve(*library, "SqxExtractFiles", calls.ExtractFiles),
           Resolve(*library, "SqxTestFiles", calls.TestFiles),
           Resolve(*library, "SqxDeleteFiles", calls.DeleteFiles),
           Resolve(*library, "SqxListFiles", calls.ListFiles),
           Resolve(*library, "SqxRepairFiles", calls.RepairFiles),
       }) {
    if (!status) return status.error();
  }
  return Archiver(std::move(*library), calls);
}

} // namespace corvane::archive
