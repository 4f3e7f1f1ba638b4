#pragma once

// Which items of a restore's archive item list an archive holds. A backup names the items
// in its manifest by the captions of the language in force when it ran, and the program
// words most clients' items in its language files: an archive made in German names the
// address book "Adressbuch", where the archive item list says "Address Book". A manifest's
// caption therefore places its item by the item list's own name, by the caption of the
// language in force, or by its caption in any language the program knows. The manifest's
// form stays as it is, since other tools and older versions of the program read it.

#include <string>
#include <vector>

#include "archive/backup_selection.h"
#include "clients/catalogue.h"

namespace corvane::shell {

class ProgramContext;

struct ArchiveItemPlaces {
  // By position of the archive item list (from 0): the archive holds the item.
  std::vector<bool> held;
  // The manifest's captions that name no item of the list in any language, in the
  // manifest's order: a restore cannot bring them back.
  std::vector<std::string> notPlaced;
};

// `listed` is the catalogue's reading of the archive of the client `code` made.
ArchiveItemPlaces PlaceArchiveItems(ProgramContext& context, archive::ClientCode code,
                                    const clients::ArchiveContents& listed);

} // namespace corvane::shell
