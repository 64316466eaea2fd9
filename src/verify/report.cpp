#include "verify/report.hpp"

#include <array>
#include <charconv>

#include "core/text.hpp"

namespace ql::verify {

void Report::add(std::string_view line) {
  if (!empty_) text_ += "\r\n";
  text_ += line;
  empty_ = false;
}

namespace {

// One letter of an extension, ending at `end` of `text`: the letter in either case, or the
// non-ASCII letter that folds to it. Returns where the letter starts, or nullopt.
std::optional<std::size_t> letterBefore(std::string_view text, std::size_t end, char letter) {
  if (end >= 1 && asciiLower(text[end - 1]) == letter) return end - 1;
  // U+212A KELVIN SIGN folds to "k", U+017F LATIN SMALL LETTER LONG S to "s".
  std::string_view folded = letter == 'k' ? "\xE2\x84\xAA" : letter == 's' ? "\xC5\xBF" : "";
  if (!folded.empty() && end >= folded.size() &&
      text.substr(end - folded.size(), folded.size()) == folded)
    return end - folded.size();
  return std::nullopt;
}

bool hasExtension(std::string_view path, std::string_view extension) {
  std::size_t end = path.size();
  for (auto it = extension.rbegin(); it != extension.rend(); ++it) {
    auto start = letterBefore(path, end, *it);
    if (!start) return false;
    end = *start;
  }
  return end >= 1 && path[end - 1] == '.';
}

// The whitespace of the report's patterns: space, tab, LF, form feed, CR.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::size_t skipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  return pos;
}

// A decimal integer with an optional sign; anything else (or one that does not fit) is 0.
std::int64_t integerOrZero(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace

bool isHashedBaseFile(std::string_view manifestPath) {
  static constexpr std::array<std::string_view, 13> extensions = {
      "grf", "gpf", "dll", "exe", "asi", "flt", "mp3", "wav", "bik", "ttf", "m3d", "mix", "bin"};
  for (auto extension : extensions)
    if (hasExtension(manifestPath, extension)) return true;
  return false;
}

std::optional<std::string_view> screenSetting(std::string_view options, std::string_view key) {
  const std::string literal = "OptionInfoList[\"" + std::string(key) + "\"]";
  for (std::size_t at = options.find(literal); at != std::string_view::npos;
       at = options.find(literal, at + 1)) {
    std::size_t pos = skipSpaces(options, at + literal.size());
    if (pos >= options.size() || options[pos] != '=') continue;
    std::size_t start = skipSpaces(options, pos + 1);
    std::size_t end = start;
    while (end < options.size() && !isSpace(options[end])) ++end;
    if (end > start) return options.substr(start, end - start);
  }
  return std::nullopt;
}

bool hasSpecialCharacter(std::string_view path) {
  // Every byte of a non-ASCII character is above 0x7F, and so is at least one byte of any
  // sequence that is not UTF-8 (ASCII bytes always are); DEL is 0x7F itself.
  for (char c : path)
    if (static_cast<unsigned char>(c) > 126) return true;
  return false;
}

std::string reportTimestamp(const platform::LocalTime& t) {
  return strf("%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

std::vector<std::string> screenLines(const std::optional<std::string>& options,
                                     platform::ScreenSize screen) {
  if (!options)
    return {
        "Pantalla: sin configurar todavía. El lanzador la deja en modo ventana al apretar "
        "Jugar."};
  auto width = screenSetting(*options, "WIDTH").value_or("?");
  auto height = screenSetting(*options, "HEIGHT").value_or("?");
  bool fullscreen = screenSetting(*options, "ISFULLSCREENMODE") == "1";
  std::vector<std::string> lines{strf("Pantalla: %s x %s, %s", std::string(width),
                                      std::string(height),
                                      std::string(fullscreen ? "pantalla completa" : "ventana"))};
  if (screen.width > 0 &&
      (screen.width < integerOrZero(width) || screen.height < integerOrZero(height)))
    lines.push_back(
        strf("  ATENCIÓN: ese tamaño no cabe en tu pantalla (%d x %d). El juego puede quedarse "
             "abierto sin mostrar ventana. En Opciones elige un tamaño menor y modo ventana.",
             screen.width, screen.height));
  return lines;
}

std::vector<std::string> baseFileLines(int checked, int missing,
                                       const std::vector<std::string>& damaged) {
  constexpr std::size_t listed = 15;
  std::vector<std::string> lines{strf("Archivos del juego: %d revisados, %d faltaban, %d dañados",
                                      checked, missing, static_cast<int>(damaged.size()))};
  for (std::size_t i = 0; i < damaged.size() && i < listed; ++i)
    lines.push_back("  dañado: " + damaged[i]);
  if (damaged.size() > listed)
    lines.push_back(strf("  … y %d más", static_cast<int>(damaged.size() - listed)));
  return lines;
}

}  // namespace ql::verify
