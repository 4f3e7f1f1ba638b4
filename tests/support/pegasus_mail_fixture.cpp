/*
 * Supplies the files and machine registry keys of a multi-user or a single-user Pegasus Mail
 * installation. The mode selects the folder, the mailboxes, the user name and the registry values,
 * so the files and the keys agree only when both are requested with the same mode. Mailbox
 * contents carry the owner's name, which lets a test tell one mailbox from another.
 */
#include "support/pegasus_mail_fixture.h"

namespace corvane::testing {
namespace {

constexpr char kClientKey[] = "Software\\Classes\\software\\pegasus mail";

// The index files are built with an explicit length because their bytes include zeros, which would
// otherwise cut the text short.
std::map<std::string, std::string> Mailbox(const std::string& owner) {
  return {
      {"PMAIL.INI",
       "[Settings]\r\nPersonal name=" + owner + "\r\nReply-to=" + owner + "@example.org\r\n"},
      {"INBOX.PMM", "From: news@example.org\r\nSubject: Welcome " + owner + "\r\n\r\nHello.\r\n"},
      {"INBOX.PMI", std::string("\x01\x00\x02\x00", 4) + "index of " + owner},
      {"FOL0001.PMM", "From: shop@example.com\r\nSubject: Order\r\n\r\nShipped.\r\n"},
      {"FOL0001.PMI", std::string("\x01\x00\x01\x00", 4)},
      {"HIERARCH.PM", "\"Inbox\",\"INBOX\"\r\n\"Orders\",\"FOL0001\"\r\n"},
      {"SIG1.PMX", "-- \r\n" + owner + "\r\n"},
      {"ADDRESS.PMR", "Carol Jones\tcarol@example.net\r\n"},
  };
}

} // namespace

std::string_view PegasusFolder(PegasusMode mode) {
  return mode == PegasusMode::kMultiUser ? kPegasusMultiUserFolder : kPegasusSingleUserFolder;
}

// The blank third line is deliberate data: a reader of the list has to pass over it to reach BOB.
std::string_view PegasusUserList() {
  return "Y ADMIN;\r\n"
         "N ALICE;\r\n"
         "       \r\n"
         "N BOB;\r\n";
}

const std::map<std::string, std::map<std::string, std::string>>&
PegasusMailboxes(PegasusMode mode) {
  // Static maps, so the returned reference stays valid after the call.
  static const std::map<std::string, std::map<std::string, std::string>> kMultiUser = {
      {"ADMIN", Mailbox("ADMIN")}, {"ALICE", Mailbox("ALICE")}, {"BOB", Mailbox("BOB")}};
  static const std::map<std::string, std::map<std::string, std::string>> kSingleUser = {
      {"Mail", Mailbox("Single")}};
  return mode == PegasusMode::kMultiUser ? kMultiUser : kSingleUser;
}

std::string_view PegasusUserName(PegasusMode mode) {
  return mode == PegasusMode::kMultiUser ? "ADMIN" : "Single-User MODE";
}

std::vector<HiveKeyFixture> PegasusMailMachineKeys(PegasusMode mode, bool withUserName) {
  const std::string folder(PegasusFolder(mode));
  // The single-user value ends in "MAIL" while the folder on disk is "Mail", so finding it takes a
  // lookup that ignores case.
  const std::string mailBox =
      mode == PegasusMode::kMultiUser ? folder + "\\ADMIN" : folder + "\\MAIL";
  // The empty value name stands for the key's default value.
  std::vector<HiveKeyFixture> keys = {
      {kClientKey, {}},
      {std::string(kClientKey) + "\\MailBox", {{"", platform::RegistryValue::String(mailBox)}}},
  };
  if (withUserName) {
    keys.push_back({std::string(kClientKey) + "\\Username",
                    {{"", platform::RegistryValue::String(PegasusUserName(mode))}}});
  }
  return keys;
}

void WritePegasusMail(const PrefixFiles& prefix, PegasusMode mode) {
  const std::string folder(PegasusFolder(mode));
  for (const auto& [mailbox, files] : PegasusMailboxes(mode)) {
    for (const auto& [name, contents] : files)
      prefix.WriteFile(folder + "\\" + mailbox + "\\" + name, contents);
  }
  // The user list and the attachment exist in the multi-user layout only.
  if (mode == PegasusMode::kMultiUser) {
    prefix.WriteFile(folder + "\\PMAIL.USR", PegasusUserList());
    prefix.WriteFile(folder + "\\" + std::string(kPegasusAttachment), "%PDF-1.4 attachment");
  }
}

} // namespace corvane::testing
