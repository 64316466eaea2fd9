/*
 * Builds the text that creates shortcuts on both platforms. On Windows, shortcutCommand embeds the
 * three strings into a PowerShell script through powershellQuote, and shortcutArguments puts that
 * script last. windowsQuoteArgument and windowsCommandLine then turn the argument list into one
 * command line. On Linux, desktopEntry writes each value through desktopEntryString; the Exec
 * value goes through desktopExecArgument first, so two layers of escaping apply in that order.
 */
#include "install/shortcut_text.hpp"

namespace ql {

std::string powershellQuote(std::string_view text) {
  static constexpr std::string_view kQuotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string out = "'";
  for (size_t i = 0; i < text.size();) {
    bool doubled = false;
    for (std::string_view quote : kQuotes) {
      // The apostrophe is one byte and each typographic quote is three UTF-8 bytes, so whole
      // sequences are compared. Example: it's becomes 'it''s'.
      if (text.substr(i, quote.size()) == quote) {
        out.append(quote).append(quote);
        i += quote.size();
        doubled = true;
        break;
      }
    }
    if (!doubled) out.push_back(text[i++]);
  }
  out.push_back('\'');
  return out;
}

std::string shortcutCommand(const std::string& target, const std::string& workDir,
                            const Config& cfg) {
  return "$d=[Environment]::GetFolderPath('Desktop');$s=(New-Object -ComObject "
         "WScript.Shell).CreateShortcut((Join-Path $d " +
         powershellQuote(cfg.ServerTitle + ".lnk") + "));" +
         "$s.TargetPath=" + powershellQuote(target) +
         ";$s.WorkingDirectory=" + powershellQuote(workDir) + ";$s.Save()";
}

std::vector<std::string> shortcutArguments(const std::string& command) {
  return {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", command};
}

std::string windowsQuoteArgument(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  // An argument with no white space and no double quote passes unquoted, backslashes included.
  if (arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  // Backslashes are literal except before a double quote: there they and the quote are
  // escaped, and so are the ones before the closing quote.
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Example: two backslashes and then a quote are written as five backslashes and the quote,
      // that is 2n+1 for n backslashes.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string windowsCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& arg : args) {
    if (!out.empty()) out.push_back(' ');
    out.append(windowsQuoteArgument(arg));
  }
  return out;
}

std::string desktopEntryString(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case ' ':
        // Only a space at the very start needs \s, because the reader strips leading spaces; later
        // spaces are written as they are.
        out.append(i == 0 ? "\\s" : " ");
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string desktopExecArgument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    // Example: the target /opt/a$b becomes "/opt/a\$b", and desktopEntryString then doubles that
    // backslash when it is written into the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string desktopEntry(const std::string& target, const std::string& workDir,
                         const std::string& iconPath, const Config& cfg) {
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" +
                      desktopEntryString(cfg.ServerTitle) +
                      "\nExec=" + desktopEntryString(desktopExecArgument(target)) +
                      "\nPath=" + desktopEntryString(workDir) + "\n";
  if (!iconPath.empty()) entry += "Icon=" + desktopEntryString(iconPath) + "\n";
  entry += "Terminal=false\nCategories=Game;\n";
  return entry;
}

}  // namespace ql
