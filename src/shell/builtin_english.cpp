/*
 * Holds a complete language file as a table of lines and joins them into one string on request.
 * The table uses the ini layout that CaptionSource reads: a section per window, a key per control,
 * and the numbered messages in a section of their own. Entries carry no line ends, since the
 * joining loop adds them, and an empty entry becomes the blank line between two sections. Nothing
 * is kept between calls, so each caller gets its own string.
 */
#include "shell/builtin_english.h"

#include <string_view>

namespace corvane::shell {
namespace {

// This text is fixed, slips and all: it is what a program folder without language files
// shows, and translations have been made from it. The shipped language files word it anew. Two
// captions keep blanks at their ends without quotes around them; they are written that way even
// though a reader drops those blanks.
constexpr std::string_view kLines[] = {
    "[Language]",
    "Language=English",
    "",
    "[Messages]",
    R"(Message1="Invalid command!")",
    R"(Message2="Cannot find the handle of the selected process!")",
    R"(Message3="Invalid directory!")",
    R"(Message4="Select a email client!")",
    R"(Message5="No identity selected!")",
    R"(Message6="Incorect password!")",
    R"(Message7="Abort")",
    R"(Message8="Close")",
    R"(Message14="Insert next volume! Disk number")",
    R"(Message15="Disk is full. Replace or select other!")",
    R"(Message16="Access denied!")",
    R"(Message17="Drive is write protected!")",
    R"(Message18="Backup succesfully completed.")",
    R"(Message19="Brindle has been succesfully backed up your email data to:")",
    R"(Message20="There was an error: ")",
    R"(Message21="Backup aborted")",
    R"(Message22="Brindle was backing up your email data to:")",
    R"(Message23="The password must be at least 5 characters long")",
    R"(Message24="Backup in progress...")",
    R"(Message25="Brindle is backing up your email data to:")",
    R"(Message26="Restore in progress...")",
    R"(Message27="Brindle is restoring your email data from:")",
    R"(Message28="Backup succesfully completed.")",
    R"(Message29="Brindle has been succesfully backed up your email data to:")",
    R"(Message30="There was an error: ")",
    R"(Message31="Backup aborted")",
    R"(Message32="Brindle was backing up your email data to:")",
    R"(Message33="Password ...")",
    "",
    "[Form1]",
    "TabSheet1=Backup",
    "Label1=Data to backup",
    "Label2=Identities",
    "Label3=Items",
    "Label4=Save backup file to:",
    "Button2=Create Backup!",
    "Button3=...",
    "TabSheet2=Restore",
    "Label5=Identities",
    "Label6=Items",
    "Label18=Please select the backup file",
    "GroupBox1= Restore Location ",
    "RadioButton1=Restore directly in the Email Client ",
    "RadioButton2=Restore to a custom path",
    "Button4=Browse",
    "Button5=Restore",
    "TabSheet4=Schedule",
    "Label8=Data to Backup",
    "Label9=Items",
    "Label10=Back Up data every",
    "Label11=Backup start day:",
    "Label12=Backup time:",
    "Label13=Identities",
    "Label14=Backups Folder",
    "CheckBox3=Enable Scheduled Backups",
    "Button6=Browse",
    "TabSheet3=Options",
    "Label7=Language",
    "GroupBox2= Back Up Mode ",
    "Label15=backups ( Delete older ).",
    "RadioButton3=Overwrite the last backup file",
    "RadioButton4=Back Up to a new file",
    "CheckBox4=Keep only the last",
    "Label16=Password",
    "Label17=Retype Password",
    "CheckBox5=Protect backup file with password",
    "GroupBox3= Volumes ",
    "RadioButton14=Backup to one single file",
    "RadioButton15=Split backup to volumes",
    "Button1=Save",
    "Button7=Restore to default",
    "Button8=Exit",
    "Button9=Help",
    "Button11=About",
    "",
    "[Form2]",
    "Button1=Abort",
    "Button2=Go to Folder",
    "",
    "[Form3]",
    "Button1=Abort",
    "",
    "[Form4]",
    "Button1=OK",
    "",
    "[Form5]",
    "Label1=To backup you must close these programs:",
    "Button1=OK",
    "Button2=Wait 5 minutes",
    "Button3=Close all",
    "Button4=Cancel",
    "",
    "[passwordform1]",
    "Label1=Backup password:",
    "Button1=OK",
};

} // namespace

// Walks kLines from top to bottom, so the order of the table is the order of the file. A key
// belongs to the nearest section header above it: Button1 reads "Save" under [Form1], "Abort"
// under [Form2] and "OK" under [Form4]. Moving a line past a header therefore gives its caption to
// another window.
std::string BuiltInEnglishText() {
  std::string text;
  for (const std::string_view line : kLines) {
    // The entry goes in byte for byte, so the quotes around messages and the blanks at the ends of
    // some captions reach the file unchanged.
    text += line;
    // Added after the last entry as well, so the text ends with a line break. "[Language]" becomes
    // 12 bytes, and an empty entry 2.
    text += "\r\n";
  }
  return text;
}

} // namespace corvane::shell
