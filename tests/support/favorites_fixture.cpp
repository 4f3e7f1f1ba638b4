/*
 * Supplies browser data as plain values and puts the file part of it into a prefix. The two file
 * maps are built once and handed out by reference, so what WriteFavorites writes and what a caller
 * compares against are the same bytes. The registry keys are built afresh on each call and are not
 * written here: a caller passes them to a hive writer or to ApplyKeys.
 */
#include "support/favorites_fixture.h"

namespace corvane::testing {
namespace {

using platform::RegistryValue;

// BASEURL and URL carry the same address, and lines end in CR LF as in Windows INI files.
std::string Shortcut(std::string_view url) {
  return "[DEFAULT]\r\nBASEURL=" + std::string(url) +
         "\r\n[InternetShortcut]\r\nURL=" + std::string(url) + "\r\nIconIndex=0\r\n";
}

} // namespace

const std::map<std::string, std::string>& FavoritesFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"Example Mail.url", Shortcut("http://mail.example.org/")},
      {"Größen und Maße.url", Shortcut("http://www.example.de/masse")},
      {"Links/Suggested Sites.url", Shortcut("http://www.example.com/suggested")},
      {"Links/Web Slice Gallery.url", Shortcut("http://www.example.com/slices")},
      {"News/Tech/Daily.url", Shortcut("http://news.example.net/tech")},
  };
  return kFiles;
}

// "Travel" appears only here, so it is the folder without a shortcut, while "News/Tech" has a file
// in both maps.
const std::map<std::string, std::string>& FavoritesOtherFiles() {
  static const std::map<std::string, std::string> kFiles = {
      {"desktop.ini", "[.ShellClassInfo]\r\nLocalizedResourceName=@shell32.dll,-12693\r\n"},
      {"News/Tech/notes.txt", "read later\r\n"},
      {"Travel/desktop.ini", "[.ShellClassInfo]\r\n"},
  };
  return kFiles;
}

void WriteFavorites(const PrefixFiles& prefix, std::string_view favoritesFolder) {
  prefix.WriteFilesBelow(favoritesFolder, FavoritesFiles());
  // The two maps share no path, so neither write replaces a file of the other.
  prefix.WriteFilesBelow(favoritesFolder, FavoritesOtherFiles());
}

// The binary value gives its length of 5 because it holds zero bytes; without it the string would
// end after the first byte. Of the typed addresses, "url2" has no scheme and "url3" is not HTTP.
std::vector<HiveKeyFixture> InternetExplorerUserKeys() {
  return {
      {"Software\\Microsoft\\Internet Explorer\\Main",
       {{"Start Page", RegistryValue::String("http://www.example.org/")},
        {"Anchor Underline", RegistryValue::String("yes")},
        {"Window_Placement", RegistryValue::Binary(std::string("\x2c\x00\x00\x00\xff", 5))}}},
      {"Software\\Microsoft\\Internet Explorer\\TypedUrls",
       {{"url1", RegistryValue::String("http://mail.example.org/")},
        {"url2", RegistryValue::String("www.example.de")},
        {"url3", RegistryValue::String("ftp://files.example.net/pub")}}},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
       {{"ProxyEnable", RegistryValue::Dword(1)},
        {"ProxyServer", RegistryValue::String("proxy.example.org:3128")},
        {"User Agent", RegistryValue::String("Mozilla/4.0 (compatible; MSIE 6.0)")}}},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3",
       {{"1200", RegistryValue::Dword(3)}, {"DisplayName", RegistryValue::String("Internet")}}},
  };
}

// The "Main" key exists in the user's set too, with other value names, so a mix-up of the two
// hives shows.
std::vector<HiveKeyFixture> InternetExplorerMachineKeys() {
  return {
      {"Software\\Microsoft\\Internet Explorer",
       {{"Version", RegistryValue::String("6.0.2900.2180")},
        {"Build", RegistryValue::String("62900.2180")}}},
      {"Software\\Microsoft\\Internet Explorer\\Main",
       {{"Default_Page_URL", RegistryValue::String("http://www.example.org/")},
        {"Local Page", RegistryValue::String("C:\\windows\\system32\\blank.htm")}}},
  };
}

} // namespace corvane::testing
