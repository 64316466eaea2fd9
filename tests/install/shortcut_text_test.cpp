/*
 * Pins the exact text that creates a desktop shortcut: the PowerShell command for Windows, the
 * Windows command line that carries it, and the desktop entry file used elsewhere. The install
 * path the player picks is put inside each of these strings, so quoting is checked on its own and
 * again inside the full command. The tests compare strings byte for byte, so any change to the
 * generated text must update them.
 */
#include "install/shortcut_text.hpp"

#include <gtest/gtest.h>

#include "install/test_config.hpp"

namespace ql {
namespace {

// Its title names the shortcut file and the entry's Name line.
const Config kConfig = test::quillmoorConfig();

TEST(ShortcutCommand, MatchesTheReferenceTextByteForByte) {
  EXPECT_EQ(shortcutCommand("C:\\Quillmoor\\tarnwick-launcher.exe", "C:\\Quillmoor", kConfig),
            "$d=[Environment]::GetFolderPath('Desktop');$s=(New-Object -ComObject "
            "WScript.Shell).CreateShortcut((Join-Path $d 'Quillmoor.lnk'));"
            "$s.TargetPath='C:\\Quillmoor\\tarnwick-launcher.exe';"
            "$s.WorkingDirectory='C:\\Quillmoor';$s.Save()");
}

// PowerShell ends a single-quoted string on "'" and on the typographic single quotes U+2018 to
// U+201B; each is doubled so it stays a literal. Double typographic quotes and guillemets cannot
// end such a string and pass unchanged.
TEST(ShortcutCommand, DoublesEveryQuoteThatEndsAPowerShellString) {
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\Juegos", "'D:\\Juegos'"},
      {"D:\\Juegos d'antes", "'D:\\Juegos d''antes'"},
      {"D:\\Juegos d\u2019antes", "'D:\\Juegos d\u2019\u2019antes'"},
      {"\u2018a\u201Ab\u201B", "'\u2018\u2018a\u201A\u201Ab\u201B\u201B'"},
      // A folder name cannot end the string and run a command of its own.
      {"D:\\x';Remove-Item C:\\*;'", "'D:\\x'';Remove-Item C:\\*;'''"},
      {"D:\\x\u2019;calc;\u2018", "'D:\\x\u2019\u2019;calc;\u2018\u2018'"},
      // Other typographic marks and non-ASCII letters pass unchanged.
      {"D:\\«Año» \u201Cnuevo\u201D", "'D:\\«Año» \u201Cnuevo\u201D'"},
      {"", "''"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(powershellQuote(text), quoted) << text;

  EXPECT_EQ(shortcutCommand("D:\\Juegos d\u2019antes\\Quillmoor\\tarnwick-launcher.exe",
                            "D:\\Juegos d\u2019antes\\Quillmoor", kConfig),
            "$d=[Environment]::GetFolderPath('Desktop');$s=(New-Object -ComObject "
            "WScript.Shell).CreateShortcut((Join-Path $d 'Quillmoor.lnk'));"
            "$s.TargetPath='D:\\Juegos d\u2019\u2019antes\\Quillmoor\\tarnwick-launcher.exe';"
            "$s.WorkingDirectory='D:\\Juegos d\u2019\u2019antes\\Quillmoor';$s.Save()");
}

// Quotes only when needed, for a space or an empty argument. Backslashes are literal except before
// a quote: each run before a quote is doubled and the quote escaped, so two backslashes then a
// quote become five backslashes and the quote. A trailing run is doubled before the closing quote.
TEST(WindowsCommandLine, QuotesArgumentsForTheStandardParser) {
  const std::pair<const char*, const char*> cases[] = {
      {"-NoProfile", "-NoProfile"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"C:\\no\\spaces", "C:\\no\\spaces"},
  };
  for (const auto& [arg, quoted] : cases) EXPECT_EQ(windowsQuoteArgument(arg), quoted) << arg;

  // The command holds spaces but no double quotes, so it is wrapped once and otherwise passed
  // through verbatim.
  const std::string command =
      shortcutCommand("C:\\Quillmoor\\tarnwick-launcher.exe", "C:\\Quillmoor", kConfig);
  EXPECT_EQ(windowsCommandLine(shortcutArguments(command)),
            "-NoProfile -NonInteractive -WindowStyle Hidden -Command \"" + command + "\"");
}

// An Exec argument is always double-quoted, with "$", "`", "\"" and "\" escaped by a backslash and
// "%" doubled. String values escape a backslash, a leading space as "\s", and newline, tab and
// carriage return.
TEST(DesktopEntry, QuotesExecAndEscapesStrings) {
  const std::pair<const char*, const char*> exec[] = {
      {"/home/ana/Quillmoor/tarnwick-launcher", "\"/home/ana/Quillmoor/tarnwick-launcher\""},
      {"/home/ana/Juegos d'antes/x", "\"/home/ana/Juegos d'antes/x\""},
      {"/h/$HOME `id` \"q\" 100%", "\"/h/\\$HOME \\`id\\` \\\"q\\\" 100%%\""},
      {"/h/a\\b", "\"/h/a\\\\b\""},
  };
  for (const auto& [arg, quoted] : exec) EXPECT_EQ(desktopExecArgument(arg), quoted) << arg;

  const std::pair<const char*, const char*> strings[] = {
      {"/home/ana/Año", "/home/ana/Año"},
      {" lead", "\\slead"},
      {"a\\b", "a\\\\b"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
  };
  for (const auto& [value, escaped] : strings) EXPECT_EQ(desktopEntryString(value), escaped);

  // A backslash in an Exec argument is escaped twice, for the quoting and for the string.
  EXPECT_EQ(desktopEntry("/j/a\\b $x/tarnwick-launcher", "/j/a\\b $x", "/i/icon.png", kConfig),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Quillmoor\n"
            "Exec=\"/j/a\\\\\\\\b \\\\$x/tarnwick-launcher\"\n"
            "Path=/j/a\\\\b $x\nIcon=/i/icon.png\nTerminal=false\nCategories=Game;\n");
}

}  // namespace
}  // namespace ql
